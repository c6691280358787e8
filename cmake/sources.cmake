# The source lists shared by the main build and the fuzz build, so the two cannot
# drift apart. `root` is the project's top folder.
function(qxj_plugin_sources out root)
  file(GLOB sources CONFIGURE_DEPENDS
    ${root}/plugin/*.cc ${root}/simd/*.cc ${root}/frame/*.cc ${root}/compare/*.cc
    ${root}/codecs/*.cc ${root}/bytes/*.cc ${root}/format/*.cc)
  set(${out} ${sources} PARENT_SCOPE)
endfunction()

# The host reaches into the vector layer for its UTF-8/UTF-16 paths, and for nothing else.
function(qxj_host_sources out root)
  file(GLOB sources CONFIGURE_DEPENDS ${root}/host/*.cc)
  list(APPEND sources ${root}/simd/level.cc ${root}/simd/utf_transcode.cc)
  set(${out} ${sources} PARENT_SCOPE)
endfunction()
