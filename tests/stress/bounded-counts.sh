# The bounded stress runs, as CTest runs them and as scripts/stress.sh runs them without --long:
# the one place these counts are written (CMake reads the lines of this file, the script sources
# it). Fewer under Wine, where each window and each program start costs far more.
FORM_STRESS_LINUX="--presses 1000 --teardowns 200"
FORM_STRESS_WINE="--presses 500 --teardowns 100"
CLOSE_STRESS_LINUX=30
CLOSE_STRESS_WINE=15
