// Compiled once per row of the table in CMakeLists.txt, with the include that row tries.
#include TWINCOUNT_PROBE_INCLUDE
