# twincount_embed(TARGET <name> FILES <file>... NAMES <name>... [DEPENDS <target>...])
#
# Makes the static library <name> that puts the given files into the program and defines
# FindEmbeddedResource() (EmbeddedResources.h) to look them up by the matching NAMES entry. The
# source is generated at build time, so a changed file (or one a custom command makes) is picked
# up by the next build. DEPENDS names targets that make some of FILES in another directory.
# Each program links at most one such library: they all define the same function.
function(twincount_embed)
  cmake_parse_arguments(PARSE_ARGV 0 arg "" "TARGET" "FILES;NAMES;DEPENDS")
  set(embed_dir "${CMAKE_CURRENT_FUNCTION_LIST_DIR}")
  if(arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "twincount_embed: unexpected arguments '${arg_UNPARSED_ARGUMENTS}'")
  endif()
  if(NOT arg_TARGET)
    message(FATAL_ERROR "twincount_embed: TARGET is required")
  endif()
  list(LENGTH arg_FILES file_count)
  list(LENGTH arg_NAMES name_count)
  if(NOT file_count EQUAL name_count)
    message(FATAL_ERROR "twincount_embed(${arg_TARGET}): give one NAMES entry for each of FILES "
                        "(${file_count} files, ${name_count} names)")
  endif()

  # Names end up in C++ string literals and are matched byte for byte: keep them plain.
  set(seen "")
  foreach(name IN LISTS arg_NAMES)
    if(NOT name MATCHES "^[A-Za-z0-9_./-]+$")
      message(FATAL_ERROR "twincount_embed(${arg_TARGET}): bad resource name '${name}' "
                          "(letters, digits and _ . / - only)")
    endif()
    if(name IN_LIST seen)
      message(FATAL_ERROR "twincount_embed(${arg_TARGET}): resource name '${name}' given twice")
    endif()
    list(APPEND seen "${name}")
  endforeach()

  set(files "")
  foreach(file IN LISTS arg_FILES)
    cmake_path(ABSOLUTE_PATH file BASE_DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}" NORMALIZE)
    list(APPEND files "${file}")
  endforeach()

  # The lists go to the build-time script through a file: paths may hold spaces or semicolons.
  set(out_dir "${CMAKE_CURRENT_BINARY_DIR}/${arg_TARGET}")
  set(list_file "${out_dir}/embed_list.cmake")
  set(source "${out_dir}/embedded_resources.cpp")
  set(content "")
  foreach(file name IN ZIP_LISTS files arg_NAMES)
    string(APPEND content "list(APPEND EMBED_FILES [==[${file}]==])\n")
    string(APPEND content "list(APPEND EMBED_NAMES [==[${name}]==])\n")
  endforeach()
  file(GENERATE OUTPUT "${list_file}" CONTENT "${content}")

  add_custom_command(
    OUTPUT "${source}"
    COMMAND "${CMAKE_COMMAND}" "-DLIST_FILE=${list_file}" "-DOUTPUT=${source}"
            -P "${embed_dir}/EmbedFiles.cmake"
    DEPENDS ${files} "${list_file}" "${embed_dir}/EmbedFiles.cmake"
    COMMENT "Embedding ${file_count} files in ${arg_TARGET}"
    VERBATIM)

  add_library(${arg_TARGET} STATIC "${source}" "${embed_dir}/EmbeddedResources.h")
  target_include_directories(${arg_TARGET} PUBLIC "${embed_dir}")
  target_compile_features(${arg_TARGET} PUBLIC cxx_std_17)
  if(arg_DEPENDS)
    add_dependencies(${arg_TARGET} ${arg_DEPENDS})
  endif()
endfunction()
