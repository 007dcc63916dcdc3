# Writes a C++ source that holds a file's bytes as an array and its size:
#   extern const unsigned char NAME[]; extern const unsigned long NAMESize;
#   cmake -DIN=<file> -DOUT=<file.cpp> -DNAME=<symbol> -DNAMESPACE=<ns> -P embed_text.cmake
# The bytes are written as numbers, so the text may hold any character.
file(READ ${IN} hex HEX)
string(LENGTH "${hex}" hex_length)
math(EXPR byte_count "${hex_length} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "((0x[0-9a-f][0-9a-f],){24})" "\\1\n  " bytes "${bytes}")
file(WRITE ${OUT}.tmp "// Generated from ${IN}; do not edit.\nnamespace ${NAMESPACE} {\n"
  "extern const unsigned char ${NAME}[];\nextern const unsigned long ${NAME}Size;\n"
  "const unsigned char ${NAME}[${byte_count} + 1] = {\n  ${bytes}0x00};\n"
  "const unsigned long ${NAME}Size = ${byte_count};\n}  // namespace ${NAMESPACE}\n")
file(COPY_FILE ${OUT}.tmp ${OUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUT}.tmp)
