# Run at every build (cmake -P): names the commit the binaries are built from
# and the date the release's files carry, rewriting each file only when it
# changes, so that nothing relinks while the commit stays the same.
#   -DSOURCE=<source tree> -DHEADER=<commit_id.h> -DDATE_FILE=<file>
# commit_id.h: CAMTOOLS_COMMIT_TEXT, "commit <hash>" (with ", modified" when
# tracked files differ from it), for the version resources.
# DATE_FILE: SOURCE_DATE_EPOCH from the environment, else the commit's time.
set(commit unknown)
set(commit_time 0)
execute_process(COMMAND git -C ${SOURCE} log -1 --format=%H%n%ct
                OUTPUT_VARIABLE log RESULT_VARIABLE failed OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
if(NOT failed)
  string(REPLACE "\n" ";" log "${log}")
  list(GET log 0 commit)
  list(GET log 1 commit_time)
  execute_process(COMMAND git -C ${SOURCE} status --porcelain --untracked-files=no
                  OUTPUT_VARIABLE changes ERROR_QUIET)
  if(changes)
    string(APPEND commit ", modified")
  endif()
endif()
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(commit_time $ENV{SOURCE_DATE_EPOCH})
endif()
if(NOT commit_time MATCHES "^[0-9]+$")
  message(FATAL_ERROR "SOURCE_DATE_EPOCH must be seconds since 1970, not '${commit_time}'")
endif()

file(WRITE ${HEADER}.new "#define CAMTOOLS_COMMIT_TEXT \"commit ${commit}\\0\"\n")
file(WRITE ${DATE_FILE}.new "${commit_time}\n")
execute_process(COMMAND ${CMAKE_COMMAND} -E copy_if_different ${HEADER}.new ${HEADER})
execute_process(COMMAND ${CMAKE_COMMAND} -E copy_if_different ${DATE_FILE}.new ${DATE_FILE})
file(REMOVE ${HEADER}.new ${DATE_FILE}.new)
