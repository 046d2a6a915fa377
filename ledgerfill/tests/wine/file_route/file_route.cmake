# The workbook-file route under Wine through the real DLL: a test program of
# its own, as no spreadsheet application may be registered while it runs (it
# registers the double itself for the one run that compares the routes). Its
# template is written by openpyxl at build time, beside the program.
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
                      ${PROJECT_SOURCE_DIR}/testsupport/process_counters.cpp
              LIBS ledgerfill_workbook ole32 oleaut32 uuid advapi32 gdi32 user32
              DEPENDS ledgerfill ledgerfill_template)
target_include_directories(ledgerfill_file_route_test PRIVATE ${CMAKE_CURRENT_LIST_DIR}/.. ${CMAKE_CURRENT_LIST_DIR}/../../double
                           ${CMAKE_CURRENT_LIST_DIR}/../../../include)
add_dependencies(ledgerfill_file_route_test excel_double)
if(TARGET ledgerfill_throwing)
  add_dependencies(ledgerfill_file_route_test ledgerfill_throwing)
endif()

# The route's limits, with large templates written for the run into a
# directory of the build tree and removed after it (fixtures).
set(large_templates ${CMAKE_CURRENT_BINARY_DIR}/large_templates)
add_test(NAME ledgerfill_large_templates
         COMMAND ${DEBIAN_PYTHON} ${CMAKE_CURRENT_LIST_DIR}/../../workbook/large_templates.py ${program_template}
                 ${large_templates})
add_test(NAME ledgerfill_large_templates_removed COMMAND ${CMAKE_COMMAND} -E rm -rf ${large_templates})
set_tests_properties(ledgerfill_large_templates PROPERTIES FIXTURES_SETUP ledgerfill_large_templates)
set_tests_properties(ledgerfill_large_templates_removed PROPERTIES FIXTURES_CLEANUP ledgerfill_large_templates)
add_wine_test(ledgerfill_file_limits_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/file_limits_test.cpp
              LIBS ledgerfill_workbook DEPENDS ledgerfill ledgerfill_template)
target_include_directories(ledgerfill_file_limits_test PRIVATE ${CMAKE_CURRENT_LIST_DIR}/.. ${CMAKE_CURRENT_LIST_DIR}/../../double
                           ${CMAKE_CURRENT_LIST_DIR}/../../../include)
set_property(TEST ledgerfill_file_limits_test APPEND PROPERTY FIXTURES_REQUIRED ledgerfill_large_templates)
set_tests_properties(ledgerfill_file_limits_test PROPERTIES ENVIRONMENT LEDGERFILL_LARGE_TEMPLATES=${large_templates}
                     TIMEOUT 600)
