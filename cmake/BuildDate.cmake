# The program's build date, "YYYY/MM/DD" in UTC, written into a header:
#   cmake -DSOURCE_DIR=<checkout> -DOUTPUT=<header> -P cmake/BuildDate.cmake
# Whichever comes first:
#   1. SOURCE_DATE_EPOCH from the environment (seconds since 1970, as reproducible builds
#      and Debian's package builds set it);
#   2. the committer date of the checkout's current commit (git), so that building the
#      same commit gives the same program on any day;
#   3. today, for sources that are no git checkout (an unpacked archive without
#      SOURCE_DATE_EPOCH).
# The header is rewritten only when the date changed, so a build recompiles nothing
# on the days it stays the same.
if(NOT SOURCE_DIR OR NOT OUTPUT)
  message(FATAL_ERROR "usage: cmake -DSOURCE_DIR=<checkout> -DOUTPUT=<header> -P BuildDate.cmake")
endif()

set(epoch "")
if("$ENV{SOURCE_DATE_EPOCH}" MATCHES "^[0-9]+$")
  set(epoch "$ENV{SOURCE_DATE_EPOCH}")
else()
  find_program(LUMO_GIT git)
  if(LUMO_GIT)
    execute_process(COMMAND ${LUMO_GIT} -C ${SOURCE_DIR} log -1 --format=%ct
                    OUTPUT_VARIABLE commit_time OUTPUT_STRIP_TRAILING_WHITESPACE
                    RESULT_VARIABLE git_result ERROR_QUIET)
    if(git_result EQUAL 0 AND commit_time MATCHES "^[0-9]+$")
      set(epoch "${commit_time}")
    endif()
  endif()
endif()

# string(TIMESTAMP) gives the time SOURCE_DATE_EPOCH names when that is set, else now.
set(saved "$ENV{SOURCE_DATE_EPOCH}")
if(epoch STREQUAL "")
  unset(ENV{SOURCE_DATE_EPOCH})
else()
  set(ENV{SOURCE_DATE_EPOCH} "${epoch}")
endif()
string(TIMESTAMP date "%Y/%m/%d" UTC)
set(ENV{SOURCE_DATE_EPOCH} "${saved}")

set(content "#pragma once\n// Generated at build time by cmake/BuildDate.cmake: the program's build date (UTC).\n#define LUMO_BUILD_DATE \"${date}\"\n")
set(old "")
if(EXISTS "${OUTPUT}")
  file(READ "${OUTPUT}" old)
endif()
if(NOT old STREQUAL content)
  file(WRITE "${OUTPUT}" "${content}")
endif()
