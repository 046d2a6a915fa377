# Helpers shared by the module directories.

option(SANITIZE "native build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
set(DIST_DIR ${CMAKE_SOURCE_DIR}/dist CACHE PATH "where the deliverables are collected")
set(RUNTIME_DIR ${CMAKE_BINARY_DIR}/bin)
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${RUNTIME_DIR})
set(CMAKE_LIBRARY_OUTPUT_DIRECTORY ${RUNTIME_DIR})

if(CMAKE_CROSSCOMPILING AND WIN32)
  if(NOT CMAKE_CXX_COMPILER MATCHES "-win32$")
    message(FATAL_ERROR "${CMAKE_BINARY_DIR} was configured with ${CMAKE_CXX_COMPILER}; the libraries need "
                        "the win32 thread model (cmake/mingw-windows.cmake): remove the build tree and configure again")
  endif()
  # The architecture, named as the release names it: win32 (i686, PE32) or
  # win64 (x86-64, PE32+); MinGW's own libraries (zlib) under MINGW_SYSROOT.
  if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(WINDOWS_ARCH win64)
  else()
    set(WINDOWS_ARCH win32)
  endif()
  set(MINGW_SYSROOT /usr/${MINGW_TRIPLET})
  # Plain Win32: no MFC, no Unicode default, nothing the host would have to ship.
  add_compile_definitions(WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0601)
  # GetProcAddress results are cast to the entry's type; {sizeof x} starts Win32 records.
  add_compile_options(-Wall -Wextra -Wno-cast-function-type -Wno-missing-field-initializers)
  set(STATIC_RUNTIME_FLAGS -static -static-libgcc -static-libstdc++)
  include(${CMAKE_CURRENT_LIST_DIR}/shipped-flags.cmake)
else()
  add_compile_options(-Wall -Wextra)
  if(SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined)
  endif()
endif()

# Test scripts use Debian's own interpreter: the Python modules they read PDFs,
# fonts and pictures with (pikepdf, fontTools, Pillow) come as Debian packages.
find_program(DEBIAN_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH)
if(NOT DEBIAN_PYTHON)
  set(DEBIAN_PYTHON python3)
endif()

set(VERSION_RC_TEMPLATE ${CMAKE_CURRENT_LIST_DIR}/version.rc.in)

# A DLL's entry point: the run-time's start-up and shut-down, and what MinGW's
# static C++ run-time leaves to give back when the host frees the library
# (see common/win/library_entry.cpp).
function(link_library_entry name)
  if(MINGW)
    target_sources(${name} PRIVATE ${PROJECT_SOURCE_DIR}/common/win/library_entry.cpp)
    if(WINDOWS_ARCH STREQUAL "win64")
      target_link_options(${name} PRIVATE -Wl,-e,library_entry
                          -Wl,--wrap=_pei386_runtime_relocator -Wl,--wrap=__imp_CreateSemaphoreW
                          -Wl,--wrap=__imp_TlsAlloc)
    else()
      target_link_options(${name} PRIVATE -Wl,-e,_library_entry@12
                          -Wl,--wrap=__register_frame_info -Wl,--wrap=_imp__CreateSemaphoreW@16
                          -Wl,--wrap=_imp__TlsAlloc@0)
    endif()
  endif()
endfunction()

# A Windows DLL or EXE with the static run-times; with a .def file, exporting
# its plain names (no lib prefix, no "@N" suffixes), as the add-on binds them.
function(add_windows_binary name kind def)
  if(kind STREQUAL "DLL")
    add_library(${name} SHARED ${ARGN})
    set_target_properties(${name} PROPERTIES PREFIX "" SUFFIX ".dll")
  else()
    add_executable(${name} ${ARGN})
  endif()
  if(def)
    target_sources(${name} PRIVATE ${def})
    target_link_options(${name} PRIVATE -Wl,--kill-at)
  endif()
  target_link_options(${name} PRIVATE ${STATIC_RUNTIME_FLAGS})
endfunction()

# A library Debian ships as a -dev package, as the native build uses it.
#   native_library(target HEADER file [PATH_SUFFIX dir] LIBRARIES names...)
function(native_library target)
  cmake_parse_arguments(L "" "HEADER;PATH_SUFFIX" "LIBRARIES" ${ARGN})
  find_path(${target}_INCLUDE_DIR ${L_HEADER} PATH_SUFFIXES ${L_PATH_SUFFIX} REQUIRED)
  add_library(${target} INTERFACE)
  target_include_directories(${target} INTERFACE ${${target}_INCLUDE_DIR})
  foreach(library IN LISTS L_LIBRARIES)
    find_library(${target}_${library}_LIBRARY ${library} REQUIRED)
    target_link_libraries(${target} INTERFACE ${${target}_${library}_LIBRARY})
  endforeach()
endfunction()

# A library's twin for tests, bin/throwing/<name>.dll: the same sources,
# libraries, definitions and options (read from the library at generation,
# so that what the module adds after add_deliverable counts too), with the
# export barrier's probe that throws on request (common/tests/throwing_probe.cpp).
# It never ships.
function(add_throwing_twin name def sources libs)
  set(twin ${name}_throwing)
  add_windows_binary(${twin} DLL "${def}" ${sources} ${PROJECT_SOURCE_DIR}/common/tests/throwing_probe.cpp)
  link_library_entry(${twin})
  target_link_libraries(${twin} PRIVATE ${libs})
  foreach(property INCLUDE_DIRECTORIES COMPILE_DEFINITIONS LINK_OPTIONS)
    set_property(TARGET ${twin} APPEND PROPERTY ${property} $<TARGET_PROPERTY:${name},${property}>)
  endforeach()
  set_target_properties(${twin} PROPERTIES OUTPUT_NAME ${name} RUNTIME_OUTPUT_DIRECTORY ${RUNTIME_DIR}/throwing
                        ARCHIVE_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/throwing)
endfunction()

# Windows binary that ships: static runtimes, a version resource, exports from
# its .def file; release/CMakeLists.txt makes what ships of it and checks that.
#   add_deliverable(name DLL|EXE DESCRIPTION text [DEF file] SOURCES ... [LIBS ...])
function(add_deliverable name kind)
  cmake_parse_arguments(D "" "DESCRIPTION;DEF" "SOURCES;LIBS" ${ARGN})
  add_windows_binary(${name} ${kind} "${D_DEF}" ${D_SOURCES})
  if(kind STREQUAL "DLL")
    set(VERSION_FILETYPE "VFT_DLL")
    set(VERSION_EXT ".dll")
  else()
    set(VERSION_FILETYPE "VFT_APP")
    set(VERSION_EXT ".exe")
  endif()
  set(VERSION_NAME ${name})
  set(VERSION_DESCRIPTION "${D_DESCRIPTION}")
  configure_file(${VERSION_RC_TEMPLATE} ${CMAKE_CURRENT_BINARY_DIR}/${name}_version.rc @ONLY)
  target_sources(${name} PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/${name}_version.rc)
  set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/${name}_version.rc PROPERTIES OBJECT_DEPENDS ${COMMIT_ID_HEADER})
  add_dependencies(${name} commit_id)
  if(kind STREQUAL "DLL")
    link_library_entry(${name})
  endif()
  target_link_libraries(${name} PRIVATE ${D_LIBS})
  if(kind STREQUAL "DLL" AND BUILD_TESTING)
    add_throwing_twin(${name} "${D_DEF}" "${D_SOURCES}" "${D_LIBS}")
  endif()
  # release/ ships it stripped, with import libraries made from its .def.
  set_property(GLOBAL APPEND PROPERTY CAMTOOLS_DELIVERABLES ${name})
  set_target_properties(${name} PROPERTIES CAMTOOLS_DEF "${D_DEF}")
endfunction()

# Windows program or DLL used only by tests; it never goes to dist/.
function(add_test_binary name kind)
  cmake_parse_arguments(T "" "DEF" "SOURCES;LIBS" ${ARGN})
  add_windows_binary(${name} ${kind} "${T_DEF}" ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS})
endfunction()

# Builds a Windows target with the POSIX thread model's compiler driver, as
# GoogleTest needs (see cmake/mingw-windows.cmake); shipped binaries never are.
function(use_posix_thread_model)
  if(POSIX_THREAD_MODEL_LAUNCHER)
    set_target_properties(${ARGN} PROPERTIES
      C_COMPILER_LAUNCHER ${POSIX_THREAD_MODEL_LAUNCHER} CXX_COMPILER_LAUNCHER ${POSIX_THREAD_MODEL_LAUNCHER}
      C_LINKER_LAUNCHER ${POSIX_THREAD_MODEL_LAUNCHER} CXX_LINKER_LAUNCHER ${POSIX_THREAD_MODEL_LAUNCHER})
  endif()
endfunction()

# GoogleTest program run under Wine: one ctest entry per program, since each
# Wine start costs far more than a test case.
#   add_wine_test(name SOURCES ... [LIBS ...] [DEPENDS targets...])
function(add_wine_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;DEPENDS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE wine_test_main ${T_LIBS})
  target_link_options(${name} PRIVATE ${STATIC_RUNTIME_FLAGS})
  use_posix_thread_model(${name})
  if(T_DEPENDS)
    add_dependencies(${name} ${T_DEPENDS})
  endif()
  add_test(NAME ${name} COMMAND ${name} --gtest_brief=1)
  needs_wine_environment(${name})
endfunction()

# Tests that run Windows programs: labelled wine, and run only inside the test
# Wine environment (scripts/wine-env.sh). Outside it the test wine_environment
# fails, saying what to do, and these are not run.
function(needs_wine_environment)
  set_property(TEST ${ARGN} APPEND PROPERTY LABELS wine)
  set_property(TEST ${ARGN} APPEND PROPERTY FIXTURES_REQUIRED wine_environment)
endfunction()

# GoogleTest program for the platform-free logic, built for Linux.
function(add_native_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE GTest::gtest_main ${T_LIBS})
  # Parameterised cases are named by their name generators, never by the
  # bytes of their parameter.
  gtest_discover_tests(${name} TEST_PREFIX "${name}." NO_PRETTY_VALUES PROPERTIES LABELS native)
endfunction()

# libFuzzer target for input the library does not control, native clang build
# only; ctest runs it for a short number of runs or a time budget, whichever
# ends first: FUZZ_RUNS and FUZZ_SECONDS from the environment when the test
# runs, else these cache variables' (FUZZ_SECONDS=0: no time budget, every
# run). A benchmark or a developer runs it longer:
#   build/native/bin/<name> -runs=1000000
# CORPUS: a directory of seed inputs the runs start from.
set(FUZZ_RUNS 20000 CACHE STRING "runs of each fuzz target when the environment sets no FUZZ_RUNS")
set(FUZZ_SECONDS 15 CACHE STRING "time budget of each fuzz target when the environment sets no FUZZ_SECONDS")
function(add_fuzz_target name)
  cmake_parse_arguments(F "" "CORPUS" "SOURCES;LIBS" ${ARGN})
  if(WINDOWS_BUILD OR NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    return()
  endif()
  add_executable(${name} ${F_SOURCES})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_libraries(${name} PRIVATE ${F_LIBS})
  set(corpus)
  if(F_CORPUS)
    # New inputs go to the first directory, in the build tree; the seeds stay as they are.
    set(corpus ${CMAKE_CURRENT_BINARY_DIR}/${name}_corpus ${F_CORPUS})
    file(MAKE_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/${name}_corpus)
  endif()
  add_test(NAME fuzz.${name}
           COMMAND sh -c "prefix=$1; shift; exec \"$0\" -runs=\"\${FUZZ_RUNS:-${FUZZ_RUNS}}\" -max_total_time=\"\${FUZZ_SECONDS:-${FUZZ_SECONDS}}\" -seed=1 -artifact_prefix=\"$prefix\" \"\$@\""
                   $<TARGET_FILE:${name}> ${CMAKE_CURRENT_BINARY_DIR}/ ${corpus})
  set_tests_properties(fuzz.${name} PROPERTIES LABELS fuzz)
endfunction()
