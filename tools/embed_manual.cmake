# Writes the manual's bytes as a C++ array, so that qxj carries its own copy.
# Run as: cmake -DINPUT=docs/METHODS.md -DOUTPUT=manual_text.cc -P embed_manual.cmake
file(READ "${INPUT}" hex HEX)
string(LENGTH "${hex}" digits)
math(EXPR size "${digits} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${hex}")
string(REGEX REPLACE "(('[^']*',){16})" "\\1\n" bytes "${bytes}")
file(WRITE "${OUTPUT}.tmp"
  "// Generated from docs/METHODS.md by tools/embed_manual.cmake; do not edit.\n"
  "#include \"tools/manual_text.h\"\n\n"
  "namespace qxjtool {\n\n"
  "const char kManualText[] = {\n${bytes}'\\0'};\n"
  "const size_t kManualTextSize = ${size};\n\n"
  "}  // namespace qxjtool\n")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
