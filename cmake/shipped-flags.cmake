# Compile and link flags of the Windows build, for everything it links into a
# binary (our code, the libraries compiled from Debian's sources, and the
# programs of the tests, which load the same code).
#
# - -g beside the optimisation: release/ moves the debug information into the
#   separate .debug files, so that a crash address reads as file and line.
# - Paths in the debug information and in __FILE__ relative to the source
#   tree, the build directory (the compiler's working directory) ".", so that
#   two clones at different places build the same bytes and a debugger shows
#   stampclock/stampclock.cpp. (A map's old prefix ends without a slash to
#   match the directory itself; of two maps that match, the last wins.)
# - No time stamp in the linked PE header (0), for the same reason; the
#   release step stamps the shipped files with SOURCE_DATE_EPOCH.
# - NO_SEH on i686: those images hold no structured exception handler (GCC
#   unwinds with DWARF tables there); x86-64 images unwind through their
#   .pdata tables, which is structured exception handling, and stay unmarked.
#   Dynamic base (relocations kept) and NX, stated here rather than left to
#   the linker's defaults.
# SHIPPED_C_FLAGS: the compile flags as one string, for the libraries built as
# their own CMake projects (libharu).
if(NOT (CMAKE_CROSSCOMPILING AND WIN32))
  return()
endif()

set(shipped_compile_flags -g -ffile-prefix-map=${CMAKE_SOURCE_DIR}/= -ffile-prefix-map=${CMAKE_BINARY_DIR}=.)
add_link_options(-Wl,--no-insert-timestamp -Wl,--dynamicbase -Wl,--nxcompat)
if(WINDOWS_ARCH STREQUAL "win32")
  add_link_options(-Wl,--no-seh)
endif()
# Stack protection stays off until the benchmarks show it costs under 2 %:
# on the shared build machine they vary by 15 % from run to run and could not
# tell (with it: file route 0.709 s best / 0.869 s median against 0.791 /
# 0.891 s; CPU time of the table benchmark 7.31 s median against 6.73 s).
# Measure again on a quiet machine with -DSTACK_PROTECTOR=ON.
option(STACK_PROTECTOR "compile the Windows build with -fstack-protector-strong" OFF)
if(STACK_PROTECTOR)
  list(APPEND shipped_compile_flags -fstack-protector-strong)
  add_link_options(-fstack-protector-strong)  # libssp, linked statically with the run-times
endif()
add_compile_options(${shipped_compile_flags})
list(JOIN shipped_compile_flags " " SHIPPED_C_FLAGS)

# The commit the binaries are built from, named in their version resources
# (COMMIT_ID_HEADER), and the date of the release's files (SOURCE_DATE_FILE),
# brought up to date at every build.
set(COMMIT_ID_HEADER ${CMAKE_BINARY_DIR}/commit_id.h)
set(SOURCE_DATE_FILE ${CMAKE_BINARY_DIR}/source_date_epoch)
add_custom_target(commit_id
  COMMAND ${CMAKE_COMMAND} -DSOURCE=${CMAKE_SOURCE_DIR} -DHEADER=${COMMIT_ID_HEADER} -DDATE_FILE=${SOURCE_DATE_FILE}
          -P ${CMAKE_SOURCE_DIR}/release/commit-id.cmake
  BYPRODUCTS ${COMMIT_ID_HEADER} ${SOURCE_DATE_FILE}
  VERBATIM)
