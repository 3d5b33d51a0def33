# twincount_stress_count(<name> <out-var>): the value of <name> in tests/stress/bounded-counts.sh,
# split into a list (its words), so that CTest and scripts/stress.sh run the same counts.
function(twincount_stress_count name out)
  file(STRINGS "${PROJECT_SOURCE_DIR}/tests/stress/bounded-counts.sh" lines REGEX "^${name}=")
  list(LENGTH lines found)
  if(NOT found EQUAL 1)
    message(FATAL_ERROR "tests/stress/bounded-counts.sh: no single ${name}=")
  endif()
  string(REGEX REPLACE "^${name}=\"?([^\"]*)\"?$" "\\1" value "${lines}")
  separate_arguments(value UNIX_COMMAND "${value}")
  set(${out} ${value} PARENT_SCOPE)
endfunction()
