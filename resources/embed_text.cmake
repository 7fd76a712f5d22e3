# Writes a C++ source that holds a text file as bytes.
# cmake -DINPUT=<file> -DOUTPUT=<cpp> -DFUNCTION=<name in korvi::detail> -P embed_text.cmake
file(READ "${INPUT}" hex HEX)
string(LENGTH "${hex}" hex_len)
math(EXPR size "${hex_len} / 2")
string(REGEX REPLACE "(([0-9a-f][0-9a-f]){24})" "\\1\n" hex "${hex}")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
get_filename_component(name "${INPUT}" NAME)
file(WRITE "${OUTPUT}.tmp" "// Generated from ${name} at build time; edit that file instead.
#include <string_view>

namespace korvi::detail {

namespace {
const unsigned char bytes[] = {
${bytes}
0x00};
}  // namespace

std::string_view ${FUNCTION}() {
    return {reinterpret_cast<const char *>(bytes), ${size}};
}

}  // namespace korvi::detail
")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
