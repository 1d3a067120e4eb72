# Writes OUTPUT, a C++ source defining `extern const lumexa::platform::TEmbeddedFile SYMBOL[]`
# and SYMBOLCount: the name and the exact bytes of each file of INPUTS (comma-separated), in
# the order given. Every byte is a \x escape, so any byte value compiles without narrowing.
string(REPLACE "," ";" inputs "${INPUTS}")
set(arrays "")
set(entries "")
set(index 0)
foreach(input IN LISTS inputs)
    get_filename_component(name "${input}" NAME)
    file(READ "${input}" hex HEX)
    string(LENGTH "${hex}" hexLength)
    math(EXPR size "${hexLength} / 2")
    string(REPEAT "[0-9a-f]" 128 chunk)
    string(REGEX REPLACE "(${chunk})" "\"\\1\"\n" lines "${hex}")
    string(REGEX REPLACE "([0-9a-f]+)$" "\"\\1\"\n" lines "${lines}")
    string(REGEX REPLACE "([0-9a-f][0-9a-f])" "\\\\x\\1" lines "${lines}")
    if(size EQUAL 0)
        set(lines "\"\"")
    endif()
    string(APPEND arrays "const char file${index}[] =\n${lines};\n")
    string(APPEND entries "    {\"${name}\", file${index}, ${size}},\n")
    math(EXPR index "${index} + 1")
endforeach()
file(WRITE ${OUTPUT}.tmp "// Generated from the shipped files; do not edit.\n#include <cstddef>\n"
                         "#include \"platform/EmbeddedFile.h\"\nnamespace {\n${arrays}}\n"
                         "extern const lumexa::platform::TEmbeddedFile ${SYMBOL}[];\n"
                         "extern const std::size_t ${SYMBOL}Count;\n"
                         "const lumexa::platform::TEmbeddedFile ${SYMBOL}[] = {\n${entries}};\n"
                         "const std::size_t ${SYMBOL}Count = ${index};\n")
file(COPY_FILE ${OUTPUT}.tmp ${OUTPUT} ONLY_IF_DIFFERENT)
