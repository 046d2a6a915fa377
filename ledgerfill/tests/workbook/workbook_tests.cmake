# Native tests of the package editor: GoogleTest cases over small packages,
# the fill tool against templates from openpyxl and LibreOffice (read back by
# them), and a fuzz target over the template reader.
add_executable(ledgerfill_workbook_fill ${CMAKE_CURRENT_LIST_DIR}/fill_tool.cpp)
target_link_libraries(ledgerfill_workbook_fill PRIVATE ledgerfill_workbook)
add_test(NAME ledgerfill_workbook_readers
         COMMAND ${DEBIAN_PYTHON} ${CMAKE_CURRENT_LIST_DIR}/readers_test.py
                 $<TARGET_FILE:ledgerfill_workbook_fill> ${CMAKE_CURRENT_BINARY_DIR}/workbook_readers)
set_tests_properties(ledgerfill_workbook_readers PROPERTIES LABELS native TIMEOUT 300)

add_native_test(ledgerfill_workbook_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/workbook_package_test.cpp
                LIBS ledgerfill_workbook)

# The reader's sources are compiled into the target so that the fuzzer sees
# their branches. Its input is either a whole package or one part of a small
# package (see workbook_fuzz.cpp); the seeds are of both kinds.
add_fuzz_target(ledgerfill_workbook_fuzz
                SOURCES ${CMAKE_CURRENT_LIST_DIR}/workbook_fuzz.cpp ${workbook_sources}
                LIBS pugixml_lib minizip_lib
                CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus)
if(TARGET ledgerfill_workbook_fuzz)
  target_include_directories(ledgerfill_workbook_fuzz PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../../workbook
                             ${CMAKE_CURRENT_LIST_DIR}/../../core)
endif()

# Workbooks saved by Excel itself (excel-made/, see its README), filled and
# checked against the Office Open XML schemas (ooxml-xsd/) with xmllint.
add_test(NAME ledgerfill_workbook_excel_made
         COMMAND ${DEBIAN_PYTHON} ${CMAKE_CURRENT_LIST_DIR}/excel_made_test.py
                 $<TARGET_FILE:ledgerfill_workbook_fill> ${CMAKE_CURRENT_BINARY_DIR}/workbook_excel_made)
set_tests_properties(ledgerfill_workbook_excel_made PROPERTIES LABELS native TIMEOUT 300)
