# The project's public home and contact (packaging/upstream.conf), read and checked in one place.
#
# Included from the top-level CMakeLists.txt before res/, it sets
#   TWINCOUNT_HOME, TWINCOUNT_REPOSITORY, TWINCOUNT_SCREENSHOT, TWINCOUNT_CONTACT
# (each empty where the project has none) and defines twincount_fill(). The cache variable
# TWINCOUNT_UPSTREAM_FILE names the file; scripts/package-deb.sh points it at test values once to
# check that each place carries them.
#
# Run as a script it prints one value, for the shell scripts that need it:
#   cmake [-D TWINCOUNT_UPSTREAM_FILE=FILE] -D KEY=home -P cmake/Upstream.cmake
# A malformed file stops either with a message naming the line.

set(twincount_as_script OFF)
if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  set(twincount_as_script ON)
  cmake_minimum_required(VERSION 3.25)  # the project's policies, before the functions below
endif()

set(twincount_upstream_keys home repository screenshot contact)
# http(s) only, and none of the characters that XML, a Debian control field or a CMake list would
# take for syntax (& < > " ; and blanks).
set(twincount_url_regex "^https?://[A-Za-z0-9.-]+(:[0-9]+)?(/[-A-Za-z0-9._~%!$'()*+,=:@/?#]*)?$")
set(twincount_contact_regex
    "^[^<>@\";]*[^<>@\"; ] <[A-Za-z0-9._%+-]+@[A-Za-z0-9-]+(\\.[A-Za-z0-9-]+)+>$")

# twincount_read_upstream(FILE): the file's values into TWINCOUNT_<KEY> in the caller's scope.
function(twincount_read_upstream file)
  if(NOT EXISTS "${file}")
    message(FATAL_ERROR "${file}: no such file (the project's home and contact)")
  endif()
  foreach(key IN LISTS twincount_upstream_keys)
    set(value_${key} "")
    set(seen_${key} OFF)
  endforeach()
  file(STRINGS "${file}" lines ENCODING UTF-8)
  foreach(line IN LISTS lines)
    if(line MATCHES "^[ \t]*(#|$)")
      continue()
    endif()
    if(NOT line MATCHES "^([a-z]+)[ \t]*=[ \t]*(.*)$")
      message(FATAL_ERROR "${file}: '${line}' is not 'key = value'")
    endif()
    set(key "${CMAKE_MATCH_1}")
    string(STRIP "${CMAKE_MATCH_2}" value)
    if(NOT key IN_LIST twincount_upstream_keys)
      message(FATAL_ERROR "${file}: unknown key '${key}' (known: ${twincount_upstream_keys})")
    endif()
    if(seen_${key})
      message(FATAL_ERROR "${file}: '${key}' is given twice")
    endif()
    set(seen_${key} ON)
    if(key STREQUAL "contact")
      set(pattern "${twincount_contact_regex}")
      set(form "Name <address>")
    else()
      set(pattern "${twincount_url_regex}")
      set(form "an http(s) URL")
    endif()
    if(NOT value STREQUAL "" AND NOT value MATCHES "${pattern}")
      message(FATAL_ERROR "${file}: ${key} '${value}' is not ${form}")
    endif()
    set(value_${key} "${value}")
  endforeach()
  foreach(key IN LISTS twincount_upstream_keys)
    string(TOUPPER "${key}" upper)
    set(TWINCOUNT_${upper} "${value_${key}}" PARENT_SCOPE)
  endforeach()
endfunction()

# twincount_fill(TEMPLATE OUT NAME...): OUT is TEMPLATE with each @NAME@ replaced by the value of
# the variable NAME. A placeholder that is a line of its own stands for the value's lines: with an
# empty value the line goes. OUT is rewritten only when its content changes.
function(twincount_fill template out)
  file(READ "${template}" text)
  foreach(name IN LISTS ARGN)
    if("${${name}}" STREQUAL "")
      string(REPLACE "\n@${name}@\n" "\n" text "${text}")
    endif()
    string(REPLACE "@${name}@" "${${name}}" text "${text}")
  endforeach()
  if(text MATCHES "@[A-Z_]+@")
    message(FATAL_ERROR "${template}: ${CMAKE_MATCH_0} has no value")
  endif()
  file(WRITE "${out}.tmp" "${text}")
  configure_file("${out}.tmp" "${out}" COPYONLY)
  file(REMOVE "${out}.tmp")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${template}")
endfunction()

if(twincount_as_script)
  if(NOT TWINCOUNT_UPSTREAM_FILE)
    set(TWINCOUNT_UPSTREAM_FILE "${CMAKE_CURRENT_LIST_DIR}/../packaging/upstream.conf")
  endif()
  if(NOT KEY IN_LIST twincount_upstream_keys)
    message(FATAL_ERROR
            "usage: cmake -D KEY=<${twincount_upstream_keys}> -P ${CMAKE_CURRENT_LIST_FILE}")
  endif()
  twincount_read_upstream("${TWINCOUNT_UPSTREAM_FILE}")
  string(TOUPPER "${KEY}" upper)
  execute_process(COMMAND "${CMAKE_COMMAND}" -E echo "${TWINCOUNT_${upper}}")
  return()
endif()

set(TWINCOUNT_UPSTREAM_FILE "${PROJECT_SOURCE_DIR}/packaging/upstream.conf"
    CACHE FILEPATH "The project's public home and contact")
twincount_read_upstream("${TWINCOUNT_UPSTREAM_FILE}")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${TWINCOUNT_UPSTREAM_FILE}")
