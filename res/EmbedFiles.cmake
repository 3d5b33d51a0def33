# Build-time half of twincount_embed(): cmake -DLIST_FILE=<list> -DOUTPUT=<cpp> -P EmbedFiles.cmake
# LIST_FILE sets EMBED_FILES and EMBED_NAMES; OUTPUT gets one byte array per file and the lookup.
cmake_minimum_required(VERSION 3.25)

include("${LIST_FILE}")

# CMake's regular expressions have no {n}: spell out one line of 16 bytes.
string(REPEAT "0x[0-9a-f][0-9a-f]," 16 line_of_bytes)

set(arrays "")
set(entries "")
set(index 0)
foreach(file name IN ZIP_LISTS EMBED_FILES EMBED_NAMES)
  file(READ "${file}" hex HEX)
  file(SIZE "${file}" size)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(REGEX REPLACE "(${line_of_bytes})" "\\1\n    " bytes "${bytes}")
  string(APPEND arrays
    "// ${name}: ${size} bytes\n"
    "const unsigned char kData${index}[] = {\n    ${bytes}0x00};\n\n")
  string(APPEND entries
    "      {\"${name}\", std::string_view(reinterpret_cast<const char*>(kData${index}), ${size})},\n")
  math(EXPR index "${index} + 1")
endforeach()

# An empty table is no array: C++ has no arrays of no elements.
if(index EQUAL 0)
  string(CONCAT lookup "  (void)name;\n  return nullptr;\n")
else()
  string(CONCAT lookup
    "  static const Entry kEntries[] = {\n"
    "${entries}"
    "  };\n"
    "  for (const Entry& entry : kEntries) {\n"
    "    if (entry.name == name) return &entry.bytes;\n"
    "  }\n"
    "  return nullptr;\n")
endif()

file(WRITE "${OUTPUT}"
  "// Generated at build time by res/EmbedFiles.cmake: change the twincount_embed() call instead.\n"
  "#include \"EmbeddedResources.h\"\n\n"
  "namespace {\n\n"
  "${arrays}"
  "struct Entry {\n"
  "  std::string_view name;\n"
  "  std::string_view bytes;\n"
  "};\n\n"
  "}  // namespace\n\n"
  "const std::string_view* FindEmbeddedResource(std::string_view name) {\n"
  "${lookup}"
  "}\n")
