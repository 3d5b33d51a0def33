# The Windows tests under ctest alone: a fixture makes the Wine session they run in (a private X
# display with a window manager, a fresh prefix, a kept wineserver; scripts/wine-env.sh session)
# before the first of them and ends it after the last, so `ctest --preset win32` needs nothing
# around it. Inside scripts/wine-tests.sh both steps leave that session as it is.
set(wine_env "${PROJECT_SOURCE_DIR}/scripts/wine-env.sh")
add_test(NAME wine_session_start COMMAND bash "${wine_env}" session start "${CMAKE_BINARY_DIR}")
add_test(NAME wine_session_end COMMAND bash "${wine_env}" session end "${CMAKE_BINARY_DIR}")
set_tests_properties(wine_session_start PROPERTIES FIXTURES_SETUP wine_session TIMEOUT 120)
set_tests_properties(wine_session_end PROPERTIES FIXTURES_CLEANUP wine_session TIMEOUT 60)

# twincount_require_wine_session(): every test of the calling directory needs the session. Each
# folder of tests calls it last (CMake before 3.28 sets a test's properties only in its own
# folder).
function(twincount_require_wine_session)
  get_property(tests DIRECTORY PROPERTY TESTS)
  list(REMOVE_ITEM tests wine_session_start wine_session_end)
  if(tests)
    set_tests_properties(${tests} PROPERTIES FIXTURES_REQUIRED wine_session)
  endif()
endfunction()
