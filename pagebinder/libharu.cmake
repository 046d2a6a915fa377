# libharu from Debian's source package, fetched through apt once into the
# source tree's cache, patched (libharu-large-files.patch: offsets past 2 GB,
# images read while the PDF is written) and built as a static library: with
# MinGW for the Windows build (zlib from libz-mingw-w64-dev, no PNG), with the
# host's compiler for the native tests and benchmarks.
include(ExternalProject)

include(${CMAKE_SOURCE_DIR}/cmake/debian-source.cmake)
debian_source_tarball(libharu LIBHARU_TARBALL)

# fetch-debian-source.sh checked the tarball against its .dsc; the build
# checks that same sum again before it unpacks.
file(SHA256 ${LIBHARU_TARBALL} LIBHARU_TARBALL_SHA256)

# A new patch gets a new tree: a patch step is never run twice on one.
set(libharu_patch ${CMAKE_CURRENT_LIST_DIR}/libharu-large-files.patch)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${libharu_patch})
file(SHA256 ${libharu_patch} libharu_patch_sha256)
string(SUBSTRING ${libharu_patch_sha256} 0 12 libharu_patch_id)

set(libharu_prefix ${CMAKE_BINARY_DIR}/libharu-${libharu_patch_id})
set(libharu_library ${libharu_prefix}/install/lib/libhpdfs.a)
if(WINDOWS_BUILD)
  set(libharu_platform_args
    -DCMAKE_TOOLCHAIN_FILE=${CMAKE_TOOLCHAIN_FILE}
    -DCMAKE_C_FLAGS=${SHIPPED_C_FLAGS}
    -DZLIB_INCLUDE_DIR=${MINGW_SYSROOT}/include
    -DZLIB_LIBRARY=${MINGW_SYSROOT}/lib/libz.a)
  set(libharu_zlib ${MINGW_SYSROOT}/lib/libz.a)
else()
  find_package(ZLIB REQUIRED)
  set(libharu_platform_args -DCMAKE_C_COMPILER=${CMAKE_C_COMPILER} -DCMAKE_POSITION_INDEPENDENT_CODE=ON)
  set(libharu_zlib ZLIB::ZLIB)
endif()

ExternalProject_Add(libharu_build
  URL ${LIBHARU_TARBALL}
  URL_HASH SHA256=${LIBHARU_TARBALL_SHA256}
  DOWNLOAD_EXTRACT_TIMESTAMP TRUE
  PREFIX ${libharu_prefix}
  PATCH_COMMAND patch -p1 --forward --input ${libharu_patch}
  CMAKE_ARGS
    ${libharu_platform_args}
    -DCMAKE_BUILD_TYPE=Release
    -DCMAKE_INSTALL_PREFIX=${libharu_prefix}/install
    -DLIBHPDF_SHARED=OFF -DLIBHPDF_STATIC=ON -DLIBHPDF_EXAMPLES=OFF
    -DCMAKE_DISABLE_FIND_PACKAGE_PNG=ON
    -Wno-dev
  BUILD_BYPRODUCTS ${libharu_library}
  LOG_PATCH TRUE LOG_CONFIGURE TRUE LOG_BUILD TRUE LOG_INSTALL TRUE LOG_OUTPUT_ON_FAILURE TRUE)

file(MAKE_DIRECTORY ${libharu_prefix}/install/include)
add_library(libharu STATIC IMPORTED GLOBAL)
set_target_properties(libharu PROPERTIES
  IMPORTED_LOCATION ${libharu_library}
  INTERFACE_INCLUDE_DIRECTORIES ${libharu_prefix}/install/include
  INTERFACE_LINK_LIBRARIES ${libharu_zlib})
add_dependencies(libharu libharu_build)
