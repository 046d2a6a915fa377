# The workbook-file route: the package editor (platform-free, built natively
# and for Windows) over pugixml and minizip. Natively Debian's -dev packages
# serve; for Windows both are compiled from Debian's source packages (minizip
# from zlib's contrib/), against libz-mingw-w64-dev's zlib.
set(workbook_sources ${CMAKE_CURRENT_LIST_DIR}/injected_fault.cpp ${CMAKE_CURRENT_LIST_DIR}/package_sheet.cpp ${CMAKE_CURRENT_LIST_DIR}/package_zip.cpp ${CMAKE_CURRENT_LIST_DIR}/workbook_package.cpp
    ${CMAKE_CURRENT_LIST_DIR}/cell_reference.cpp ${CMAKE_CURRENT_LIST_DIR}/worksheet.cpp ${CMAKE_CURRENT_LIST_DIR}/styles.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tables.cpp ${CMAKE_CURRENT_LIST_DIR}/drawing.cpp ${CMAKE_CURRENT_LIST_DIR}/geometry.cpp)

if(WINDOWS_BUILD)
  include(${CMAKE_SOURCE_DIR}/cmake/debian-source.cmake)
  debian_source_tree(pugixml pugixml_source)
  add_library(pugixml_lib STATIC ${pugixml_source}/src/pugixml.cpp)
  target_include_directories(pugixml_lib SYSTEM PUBLIC ${pugixml_source}/src)

  debian_source_tree(zlib zlib_source)
  set(minizip_source ${zlib_source}/contrib/minizip)
  add_library(minizip_lib STATIC ${minizip_source}/ioapi.c ${minizip_source}/unzip.c ${minizip_source}/zip.c)
  target_include_directories(minizip_lib SYSTEM PUBLIC ${minizip_source} ${MINGW_SYSROOT}/include)
  target_compile_definitions(minizip_lib PUBLIC NOCRYPT NOUNCRYPT)
  target_compile_options(minizip_lib PRIVATE -w)  # not our code
  target_link_libraries(minizip_lib PUBLIC ${MINGW_SYSROOT}/lib/libz.a)
else()
  native_library(pugixml_lib HEADER pugixml.hpp LIBRARIES pugixml)
  native_library(minizip_lib HEADER zip.h PATH_SUFFIX minizip LIBRARIES minizip z)
  target_compile_definitions(minizip_lib INTERFACE NOCRYPT NOUNCRYPT)
endif()

add_library(ledgerfill_workbook STATIC ${workbook_sources})
target_include_directories(ledgerfill_workbook PUBLIC ${CMAKE_CURRENT_LIST_DIR} ${CMAKE_CURRENT_LIST_DIR}/../core)
target_link_libraries(ledgerfill_workbook PUBLIC pugixml_lib minizip_lib)
