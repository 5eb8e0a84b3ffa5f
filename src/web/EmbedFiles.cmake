# cmake -DOUTPUT=file.cpp -DNAMES=a,b -DFILES=x,y -P EmbedFiles.cmake: a C++ file that holds the
# bytes of each file as QByteArray <name>(), for a program that serves them from memory.
string(REPLACE "," ";" NAMES "${NAMES}")
string(REPLACE "," ";" FILES "${FILES}")
set(code "// Made by EmbedFiles.cmake at build time.\n#include <QByteArray>\n\nnamespace qh {\n")
foreach(name file IN ZIP_LISTS NAMES FILES)
  file(READ ${file} hex HEX)
  string(LENGTH "${hex}" digits)
  math(EXPR size "${digits} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${hex}")
  string(APPEND code "\nQByteArray ${name}() {\n    static const char bytes[] = {${bytes}};\n"
         "    return QByteArray::fromRawData(bytes, ${size});\n}\n")
endforeach()
string(APPEND code "\n} // namespace qh\n")
file(WRITE ${OUTPUT}.new "${code}")
file(COPY_FILE ${OUTPUT}.new ${OUTPUT} ONLY_IF_DIFFERENT)
