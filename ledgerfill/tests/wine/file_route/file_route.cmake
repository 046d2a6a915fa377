# The workbook-file route under Wine through the real DLL: a test program of
# its own, as no spreadsheet application may be registered while it runs (it
# registers the double itself for the one run that compares the routes). Its
# template is written by openpyxl at build time, beside the program.
if(NOT BUILD_TESTING)
  return()
endif()
set(program_template ${RUNTIME_DIR}/ledgerfill_template.xlsx)
add_custom_command(
  OUTPUT ${program_template}
  COMMAND ${DEBIAN_PYTHON} ${CMAKE_CURRENT_LIST_DIR}/../../workbook/program_template.py
          ${program_template} ${CMAKE_CURRENT_BINARY_DIR}/ledgerfill_template_logo.png
  DEPENDS ${CMAKE_CURRENT_LIST_DIR}/../../workbook/program_template.py
  COMMENT "ledgerfill: program sheet template (openpyxl)")
add_custom_target(ledgerfill_template DEPENDS ${program_template})

add_wine_test(ledgerfill_file_route_test
              SOURCES ${CMAKE_CURRENT_LIST_DIR}/file_route_test.cpp ${CMAKE_CURRENT_LIST_DIR}/../picture_test_files.cpp
              LIBS ledgerfill_workbook ole32 oleaut32 uuid advapi32
              DEPENDS ledgerfill ledgerfill_template)
target_include_directories(ledgerfill_file_route_test PRIVATE ${CMAKE_CURRENT_LIST_DIR}/.. ${CMAKE_CURRENT_LIST_DIR}/../../double
                           ${CMAKE_CURRENT_LIST_DIR}/../../../include)
if(TARGET excel_double)
  add_dependencies(ledgerfill_file_route_test excel_double)
endif()
