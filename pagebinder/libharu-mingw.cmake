# libharu for the Windows build: Debian's source package, fetched through apt
# once into the source tree's cache, cross-built with MinGW as a static
# library (zlib from libz-mingw-w64-dev, no PNG).
include(ExternalProject)

include(${CMAKE_SOURCE_DIR}/cmake/debian-source.cmake)
debian_source_tarball(libharu LIBHARU_TARBALL)

# fetch-debian-source.sh checked the tarball against its .dsc; the build
# checks that same sum again before it unpacks.
file(SHA256 ${LIBHARU_TARBALL} LIBHARU_TARBALL_SHA256)

set(libharu_prefix ${CMAKE_BINARY_DIR}/libharu-mingw)
set(libharu_library ${libharu_prefix}/install/lib/libhpdfs.a)
ExternalProject_Add(libharu_mingw
  URL ${LIBHARU_TARBALL}
  URL_HASH SHA256=${LIBHARU_TARBALL_SHA256}
  DOWNLOAD_EXTRACT_TIMESTAMP TRUE
  PREFIX ${libharu_prefix}
  CMAKE_ARGS
    -DCMAKE_TOOLCHAIN_FILE=${CMAKE_TOOLCHAIN_FILE}
    -DCMAKE_BUILD_TYPE=Release
    -DCMAKE_C_FLAGS=${SHIPPED_C_FLAGS}
    -DCMAKE_INSTALL_PREFIX=${libharu_prefix}/install
    -DLIBHPDF_SHARED=OFF -DLIBHPDF_STATIC=ON -DLIBHPDF_EXAMPLES=OFF
    -DCMAKE_DISABLE_FIND_PACKAGE_PNG=ON
    -DZLIB_INCLUDE_DIR=${MINGW_SYSROOT}/include
    -DZLIB_LIBRARY=${MINGW_SYSROOT}/lib/libz.a
    -Wno-dev
  BUILD_BYPRODUCTS ${libharu_library}
  LOG_CONFIGURE TRUE LOG_BUILD TRUE LOG_INSTALL TRUE LOG_OUTPUT_ON_FAILURE TRUE)

file(MAKE_DIRECTORY ${libharu_prefix}/install/include)
add_library(libharu STATIC IMPORTED GLOBAL)
set_target_properties(libharu PROPERTIES
  IMPORTED_LOCATION ${libharu_library}
  INTERFACE_INCLUDE_DIRECTORIES ${libharu_prefix}/install/include
  INTERFACE_LINK_LIBRARIES ${MINGW_SYSROOT}/lib/libz.a)
add_dependencies(libharu libharu_mingw)
