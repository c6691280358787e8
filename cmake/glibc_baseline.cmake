# qxj_link_glibc_baseline(TARGET): links a Linux program so that it starts on glibc
# 2.17: the C++ runtime statically, and each reference that would bind to a newer C
# library sent (--wrap) to tools/glibc_baseline.cc, which the target must compile.
function(qxj_link_glibc_baseline target)
  set(wrapped __libc_start_main dlopen dlsym dlerror dlclose
    pthread_once pthread_key_create __pthread_key_create pthread_getspecific
    pthread_setspecific __libc_single_threaded stat lstat fstat stat64 lstat64 fstat64
    getentropy arc4random __cxa_thread_atexit_impl _dl_find_object fcntl)
  list(TRANSFORM wrapped PREPEND "LINKER:--wrap=")
  target_compile_definitions(${target} PRIVATE QXJ_GLIBC_BASELINE_SHIMS=1)
  target_link_options(${target} PRIVATE -static-libstdc++ -static-libgcc ${wrapped})
  # Before glibc 2.34 the old versions live in libraries of their own: the program
  # names them as needed even where the C library no longer uses them (by file name:
  # a new C library ships no libdl.so to link with).
  target_link_libraries(${target} PRIVATE
    -Wl,--push-state,--no-as-needed -l:libdl.so.2 -l:libpthread.so.0 -Wl,--pop-state)
endfunction()
