# GoogleTest for the tests: GTest::gtest, GTest::gtest_main, GTest::gmock, GTest::gmock_main.
# Include it from the top-level CMakeLists.txt, before add_subdirectory(tests).
#  - Native builds use the installed package (libgtest-dev, libgmock-dev).
#  - Cross builds compile Debian's sources (package googletest) with the cross toolchain: the host's
#    libraries are of no use to a Windows .exe. Nothing is downloaded.
if(NOT CMAKE_CROSSCOMPILING)
  find_package(GTest REQUIRED)
  return()
endif()

if(TARGET GTest::gtest)
  return()  # included twice
endif()

set(TWINCOUNT_GOOGLETEST_SOURCE_DIR /usr/src/googletest CACHE PATH
    "GoogleTest sources to build for the cross target")
if(NOT EXISTS "${TWINCOUNT_GOOGLETEST_SOURCE_DIR}/CMakeLists.txt")
  message(FATAL_ERROR "No GoogleTest sources in ${TWINCOUNT_GOOGLETEST_SOURCE_DIR}: "
                      "install the googletest package (scripts/install-windows-deps.sh)")
endif()

function(_twincount_add_cross_googletest)
  set(BUILD_GMOCK ON)
  set(INSTALL_GTEST OFF)
  set(BUILD_SHARED_LIBS OFF)
  # The subdirectory inherits this directory's compile options; our own warning set (and -Werror)
  # is not meant for third-party code, so it gets none of them.
  get_directory_property(saved_options COMPILE_OPTIONS)
  set_directory_properties(PROPERTIES COMPILE_OPTIONS "")
  add_subdirectory("${TWINCOUNT_GOOGLETEST_SOURCE_DIR}" "${CMAKE_BINARY_DIR}/_googletest"
                   EXCLUDE_FROM_ALL SYSTEM)
  set_directory_properties(PROPERTIES COMPILE_OPTIONS "${saved_options}")
endfunction()
_twincount_add_cross_googletest()

# GoogleTest's own build already names these GTest::gtest, GTest::gtest_main (and GTest::gmock,
# GTest::gmock_main from googlemock); make sure, so a change there fails here and not in tests/.
foreach(_lib gtest gtest_main gmock gmock_main)
  if(NOT TARGET GTest::${_lib})
    add_library(GTest::${_lib} ALIAS ${_lib})
  endif()
endforeach()
