# Native tests of the package editor: GoogleTest cases over small packages,
# the fill tool against templates from openpyxl and LibreOffice (read back by
# them), and a fuzz target over the template reader.
add_executable(ledgerfill_workbook_fill ${CMAKE_CURRENT_LIST_DIR}/fill_tool.cpp)
target_link_libraries(ledgerfill_workbook_fill PRIVATE ledgerfill_workbook)
add_test(NAME ledgerfill_workbook_readers
         COMMAND ${DEBIAN_PYTHON} ${CMAKE_CURRENT_LIST_DIR}/readers_test.py
                 $<TARGET_FILE:ledgerfill_workbook_fill> ${CMAKE_CURRENT_BINARY_DIR}/workbook_readers)
set_tests_properties(ledgerfill_workbook_readers PROPERTIES LABELS native TIMEOUT 300)
