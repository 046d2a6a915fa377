# The workbook-file route benchmark (bench/workbook_bench.sh): the route
# natively and through the DLL, against openpyxl and libxlsxwriter.
if(WINDOWS_BUILD)
  add_test_binary(ledgerfill_file_bench EXE SOURCES ${CMAKE_CURRENT_LIST_DIR}/file_bench.cpp LIBS psapi)
  target_include_directories(ledgerfill_file_bench PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/include
                             ${CMAKE_SOURCE_DIR}/testsupport)
  add_dependencies(ledgerfill_file_bench ledgerfill)
else()
  add_executable(ledgerfill_workbook_bench ${CMAKE_CURRENT_LIST_DIR}/workbook_bench.cpp)
  target_link_libraries(ledgerfill_workbook_bench PRIVATE ledgerfill_workbook ledgerfill_core)
  find_library(XLSXWRITER_LIBRARY xlsxwriter)
  if(XLSXWRITER_LIBRARY)
    add_executable(ledgerfill_xlsxwriter_floor ${CMAKE_CURRENT_LIST_DIR}/xlsxwriter_floor.cpp)
    target_link_libraries(ledgerfill_xlsxwriter_floor PRIVATE ${XLSXWRITER_LIBRARY})
  endif()
endif()
