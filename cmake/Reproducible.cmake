# Reproducible builds: the same commit gives the same bytes, wherever and whenever it is built.
# Included from the top-level CMakeLists.txt before any target. scripts/reproducible.sh checks it.
#
# - The checkout and build folders differ from machine to machine: map them to fixed names in
#   everything the compiler writes (__FILE__ and assertions, debug information). The build folder
#   is named last, so it wins where it lies inside the source folder (the presets' build/<name>).
#   Debug builds keep real paths, so a debugger finds the sources without being told where.
# - Archives: qc/ranlib with D store no timestamps, owners or modes (GNU ar defaults to it on
#   Debian; spelt out so another binutils does the same).
# - The PE header's link time (mingw ld inserts the clock unless told not to).
# - Folders that install() makes (the .deb's data) take their modes from the umask unless given.
# The sources hold no __DATE__ or __TIME__, and the generated ones (embedded resources, the
# .rc, the icons) carry only the files' bytes: -Wdate-time turns a new use into an error under
# TWINCOUNT_WERROR.

set(twincount_release_configs "$<NOT:$<CONFIG:Debug>>")
add_compile_options(
  "$<${twincount_release_configs}:-ffile-prefix-map=${CMAKE_SOURCE_DIR}=.>"
  "$<${twincount_release_configs}:-ffile-prefix-map=${CMAKE_BINARY_DIR}=build>"
  "$<$<COMPILE_LANGUAGE:CXX>:-Wdate-time>")

foreach(lang IN ITEMS C CXX)
  set(CMAKE_${lang}_ARCHIVE_CREATE "<CMAKE_AR> qcD <TARGET> <LINK_FLAGS> <OBJECTS>")
  set(CMAKE_${lang}_ARCHIVE_APPEND "<CMAKE_AR> qD <TARGET> <LINK_FLAGS> <OBJECTS>")
  set(CMAKE_${lang}_ARCHIVE_FINISH "<CMAKE_RANLIB> -D <TARGET>")
endforeach()

if(WIN32)
  add_link_options(-Wl,--no-insert-timestamp)
endif()

set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
