# Debian source packages the Windows build cross-builds (libraries Debian does
# not ship for MinGW), fetched through apt once into the source tree's cache.
#   debian_source_tarball(PACKAGE OUT_VAR): OUT_VAR is the verified .orig tarball.
#   debian_source_tree(PACKAGE OUT_VAR): the same, unpacked into the build tree
#     (for libraries whose few sources the build compiles itself).
function(debian_source_tarball package out_var)
  set(cache ${CMAKE_SOURCE_DIR}/.cache/${package})
  execute_process(
    COMMAND bash ${CMAKE_SOURCE_DIR}/cmake/fetch-debian-source.sh ${package} ${cache}
    OUTPUT_VARIABLE tarball OUTPUT_STRIP_TRAILING_WHITESPACE
    RESULT_VARIABLE fetch_result)
  if(NOT fetch_result EQUAL 0 OR NOT EXISTS "${tarball}")
    message(FATAL_ERROR "no source of Debian's ${package} (fetch-debian-source.sh failed)")
  endif()
  set(${out_var} ${tarball} PARENT_SCOPE)
endfunction()

function(debian_source_tree package out_var)
  debian_source_tarball(${package} tarball)
  get_filename_component(name ${tarball} NAME)
  set(unpacked ${CMAKE_BINARY_DIR}/debian-source/${name})
  if(NOT EXISTS ${unpacked}/.unpacked)
    file(REMOVE_RECURSE ${unpacked})
    file(ARCHIVE_EXTRACT INPUT ${tarball} DESTINATION ${unpacked})
    file(TOUCH ${unpacked}/.unpacked)
  endif()
  # The tarball holds one top directory.
  file(GLOB top LIST_DIRECTORIES true ${unpacked}/*)
  list(FILTER top EXCLUDE REGEX "/\\.unpacked$")
  set(${out_var} ${top} PARENT_SCOPE)
endfunction()
