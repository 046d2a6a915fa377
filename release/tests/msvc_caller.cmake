# The add-on as MSVC's tools build it: tests/import_caller.c compiled by clang
# for the MSVC target and linked by lld-link against the release's <name>.lib.
# No Windows SDK or MSVC run-time is at hand: the caller declares the few
# functions it uses of them, and their import libraries are made here.
#   in: header_include_flags, import_libs_msvc, llvm_dlltool_machine, LLVM_DLLTOOL
#   out: the test import_libs.msvc
find_program(MSVC_CALLER_CLANG NAMES clang-14 clang REQUIRED)
find_program(LLD_LINK NAMES lld-link-14 lld-link REQUIRED)

set(kernel32_functions GetModuleFileNameA:12 GetModuleHandleA:4 GetTempPathA:8 GetTempFileNameA:16 DeleteFileA:4
                       ExitProcess:4)
set(kernel32_exports)
foreach(function IN LISTS kernel32_functions)
  string(REPLACE ":" ";" parts ${function})
  list(GET parts 0 name)
  list(GET parts 1 argument_bytes)
  if(WINDOWS_ARCH STREQUAL "win32")
    string(APPEND kernel32_exports "${name}@${argument_bytes}\n")  # stdcall, imported by its plain name (-k)
  else()
    string(APPEND kernel32_exports "${name}\n")
  endif()
endforeach()
set(msvc_target ${CMAKE_SYSTEM_PROCESSOR}-pc-windows-msvc)

set(msvc_caller_dir ${CMAKE_CURRENT_BINARY_DIR}/msvc_caller)
set(msvc_caller ${CMAKE_CURRENT_BINARY_DIR}/callers/import_caller_msvc.exe)
file(MAKE_DIRECTORY ${msvc_caller_dir} ${CMAKE_CURRENT_BINARY_DIR}/callers)
file(WRITE ${msvc_caller_dir}/kernel32.def "LIBRARY kernel32.dll\nEXPORTS\n${kernel32_exports}")
file(WRITE ${msvc_caller_dir}/msvcrt.def "LIBRARY msvcrt.dll\nEXPORTS\nprintf\nstrcmp\nstrrchr\nmemset\n")
add_custom_command(
  OUTPUT ${msvc_caller}
  COMMAND ${LLVM_DLLTOOL} -m ${llvm_dlltool_machine} -k -d kernel32.def -l kernel32.lib
  COMMAND ${LLVM_DLLTOOL} -m ${llvm_dlltool_machine} -d msvcrt.def -l msvcrt.lib
  COMMAND ${MSVC_CALLER_CLANG} --target=${msvc_target} -ffreestanding -DIMPORT_CALLER_WITHOUT_SDK
          ${header_include_flags} -c ${CMAKE_CURRENT_SOURCE_DIR}/tests/import_caller.c -o import_caller.obj
  COMMAND ${LLD_LINK} /nologo /entry:caller_entry /subsystem:console /nodefaultlib /out:${msvc_caller}
          import_caller.obj ${import_libs_msvc} kernel32.lib msvcrt.lib
  WORKING_DIRECTORY ${msvc_caller_dir}
  DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/import_caller.c ${import_libs_msvc} ${public_headers}
  COMMENT "import_caller_msvc.exe: clang (MSVC target) and lld-link"
  VERBATIM)
add_custom_target(import_caller_msvc ALL DEPENDS ${msvc_caller})
add_test(NAME import_libs.msvc COMMAND ${PROJECT_SOURCE_DIR}/scripts/winerun ${msvc_caller})
