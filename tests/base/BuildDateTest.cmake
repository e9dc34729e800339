# cmake/BuildDate.cmake: SOURCE_DATE_EPOCH before the commit date before today, all in
# UTC; and the header this build made holds the date of the commit it was built from.
#   cmake -DSOURCE_DIR=<checkout> -DBINARY_DIR=<build> -DWORK=<scratch> -P BuildDateTest.cmake
# Exit 77 (skipped) without git.
find_program(GIT git)
if(NOT GIT)
  message("git not found: skipped")
  cmake_language(EXIT 77)
endif()
set(script ${SOURCE_DIR}/cmake/BuildDate.cmake)
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/repo ${WORK}/plain)

# The date the script writes for a folder, with the environment given (NAME=VALUE, or
# --unset=NAME).
function(date_for out folder)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env ${ARGN}
                          ${CMAKE_COMMAND} -DSOURCE_DIR=${folder} -DOUTPUT=${WORK}/BuildDate.h -P ${script}
                  RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "BuildDate.cmake failed for ${folder}")
  endif()
  file(STRINGS ${WORK}/BuildDate.h line REGEX "^#define LUMO_BUILD_DATE ")
  string(REGEX REPLACE "^#define LUMO_BUILD_DATE \"(.*)\"$" "\\1" date "${line}")
  set(${out} "${date}" PARENT_SCOPE)
endfunction()

function(expect what actual expected)
  if(NOT actual STREQUAL expected)
    message(SEND_ERROR "${what}: \"${actual}\", expected \"${expected}\"")
  endif()
endfunction()

# A commit made late in the evening west of Greenwich: already the next day in UTC.
execute_process(COMMAND ${GIT} init -q ${WORK}/repo RESULT_VARIABLE r1)
execute_process(COMMAND ${CMAKE_COMMAND} -E env GIT_COMMITTER_DATE=2022-02-03T23:30:00-05:00
                        GIT_AUTHOR_DATE=2020-01-01T12:00:00Z
                        ${GIT} -C ${WORK}/repo -c user.name=t -c user.email=t@t -c commit.gpgsign=false
                        commit -q --allow-empty -m t
                RESULT_VARIABLE r2)
if(NOT r1 EQUAL 0 OR NOT r2 EQUAL 0)
  message(FATAL_ERROR "cannot make a git repository in ${WORK}")
endif()

date_for(d ${WORK}/repo --unset=SOURCE_DATE_EPOCH)
expect("commit date" "${d}" "2022/02/04")
date_for(d ${WORK}/repo SOURCE_DATE_EPOCH=1700000000)
expect("SOURCE_DATE_EPOCH before the commit" "${d}" "2023/11/14")
date_for(d ${WORK}/repo SOURCE_DATE_EPOCH=yesterday)
expect("SOURCE_DATE_EPOCH that is no number" "${d}" "2022/02/04")
date_for(d ${WORK}/plain SOURCE_DATE_EPOCH=0)
expect("SOURCE_DATE_EPOCH without git" "${d}" "1970/01/01")
string(TIMESTAMP before "%Y/%m/%d" UTC)
date_for(d ${WORK}/plain --unset=SOURCE_DATE_EPOCH)
string(TIMESTAMP after "%Y/%m/%d" UTC)
if(NOT d STREQUAL before AND NOT d STREQUAL after)
  message(SEND_ERROR "no git, no SOURCE_DATE_EPOCH: \"${d}\", expected today (${before})")
endif()

# This build: the header holds the date of the checkout's commit (unless the build was
# given SOURCE_DATE_EPOCH, which this test cannot know).
if("$ENV{SOURCE_DATE_EPOCH}" STREQUAL "")
  execute_process(COMMAND ${GIT} -C ${SOURCE_DIR} log -1 --format=%ct OUTPUT_VARIABLE epoch
                  OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE r ERROR_QUIET)
  if(r EQUAL 0)
    set(ENV{SOURCE_DATE_EPOCH} "${epoch}")
    string(TIMESTAMP commit_date "%Y/%m/%d" UTC)
    file(STRINGS ${BINARY_DIR}/generated/BuildDate.h line REGEX "^#define LUMO_BUILD_DATE ")
    expect("this build's header" "${line}" "#define LUMO_BUILD_DATE \"${commit_date}\"")
  endif()
endif()
file(REMOVE_RECURSE ${WORK})
