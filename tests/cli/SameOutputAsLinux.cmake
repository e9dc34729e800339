# lumo-cli.exe of the Windows build, run under Wine, against lumo-cli of the Linux build:
# the same arguments and input give the same stdout, stderr and exit status, byte for
# byte (number formatting, line ends, UTF-8 text, recorded times as local time). The
# clock's local time now is compared apart, in a zone with an odd offset, to the minute.
#   cmake -DLINUX_CLI=build/lumo-cli -DWINDOWS_CLI=build-windows/lumo-cli.exe
#         -DWINE_RUN=cmake/wine-run.sh -DWORK_DIR=<scratch folder> -DDATA_DIR=data
#         -P tests/cli/SameOutputAsLinux.cmake
cmake_minimum_required(VERSION 3.20)
foreach(v IN ITEMS LINUX_CLI WINDOWS_CLI WINE_RUN WORK_DIR DATA_DIR)
  if(NOT ${v})
    message(FATAL_ERROR "${v} not set")
  endif()
endforeach()
if(NOT EXISTS ${LINUX_CLI})
  message(FATAL_ERROR "the Linux build's lumo-cli is missing: ${LINUX_CLI}")
endif()
# A scratch folder with no name tables in it: only --tables names any.
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})

set(failures 0)

# run_both(<prefix> <input file or ""> args...): sets <prefix>_out, _err, _rc for both programs.
function(run_both prefix input)
  set(in_args)
  if(input)
    set(in_args INPUT_FILE ${input})
  endif()
  execute_process(COMMAND ${LINUX_CLI} ${ARGN} ${in_args} WORKING_DIRECTORY ${WORK_DIR}
                  OUTPUT_VARIABLE lo ERROR_VARIABLE le RESULT_VARIABLE lr)
  execute_process(COMMAND ${WINE_RUN} ${WINDOWS_CLI} ${ARGN} ${in_args} WORKING_DIRECTORY ${WORK_DIR}
                  OUTPUT_VARIABLE wo ERROR_VARIABLE we RESULT_VARIABLE wr)
  foreach(x IN ITEMS lo le lr wo we wr)
    set(${prefix}_${x} "${${x}}" PARENT_SCOPE)
  endforeach()
endfunction()

# compare(<name> [MASK_TIMES] [INPUT <text>] ARGS <arguments...>)
# MASK_TIMES: the clock's time of day in a line ("16.12. 1:03:32.636", the time a message was
# sent) differs between the two runs and is compared as a placeholder.
function(compare name)
  cmake_parse_arguments(PARSE_ARGV 1 c "MASK_TIMES" "INPUT" "ARGS")
  set(input "")
  if(DEFINED c_INPUT)
    set(input ${WORK_DIR}/${name}.in)
    file(WRITE ${input} "${c_INPUT}")
  endif()
  run_both(r "${input}" ${c_ARGS})
  if(c_MASK_TIMES)
    foreach(x IN ITEMS lo wo)
      string(REGEX REPLACE "[0-9]+\\.[0-9]+\\. [0-9]+:[0-9][0-9]:[0-9][0-9]\\.[0-9][0-9][0-9]" "<time>"
             r_${x} "${r_${x}}")
    endforeach()
  endif()
  if(r_lo STREQUAL "" AND r_le STREQUAL "")
    message(SEND_ERROR "${name}: the Linux build printed nothing")
  endif()
  if(NOT r_lo STREQUAL r_wo OR NOT r_le STREQUAL r_we OR NOT r_lr STREQUAL r_wr)
    file(WRITE ${WORK_DIR}/${name}.linux.out "${r_lo}")
    file(WRITE ${WORK_DIR}/${name}.windows.out "${r_wo}")
    file(WRITE ${WORK_DIR}/${name}.linux.err "${r_le}")
    file(WRITE ${WORK_DIR}/${name}.windows.err "${r_we}")
    message(SEND_ERROR "${name}: outputs differ (exit ${r_lr} / ${r_wr}); see ${WORK_DIR}/${name}.*")
  else()
    message(STATUS "${name}: same")
  endif()
endfunction()

set(accept "01 FE 01 0B 00 03 10 00 01 7F 9E")
compare(ping ARGS --simulate ping)
compare(info ARGS --simulate info)
compare(list ARGS --simulate list)
compare(version ARGS --version)
compare(help ARGS decode --help)
compare(decode-arguments ARGS decode --accept --tables ${DATA_DIR} "${accept}" 07FE210C000A1A0001020369)
compare(decode-bytes ARGS decode --runs 01 FE 01 0B 00 03 10 00 01 7F 9E)
compare(decode-not-hex ARGS decode "01 FE zz")
# Lines with CR LF and LF ends, an empty line, a message cut short: stdin is read as bytes.
compare(decode-stdin INPUT "${accept}\r\n\n07 FE 21 0C 00 0A 1A 00 01 02 03 69\n01 FE\r\n"
        ARGS decode --runs --accept --tables ${DATA_DIR})
compare(hexdec-text ARGS hexdec --text "Příliš žluťoučký kůň")
compare(hexdec-dec ARGS hexdec --dec "256 65 18446744073709551615")
compare(hexdec-invalid ARGS hexdec --hex "0G 11")
compare(float ARGS float 41 20 00 00)
compare(float-nan ARGS float 00 00 C0 7F)
compare(float-denormal ARGS float 01 00 00 00)
string(REPEAT "Lumo-0123456789-" 16 table) # 256 bytes of our own
file(WRITE ${WORK_DIR}/own.CodeTable "${table}")
compare(cipher ARGS cipher --encrypt --key "01 23 45 67 89 AB CD EF" --table ${WORK_DIR}/own.CodeTable
        --passes 3 "00 11 22 33 44 55 66 77 88")
compare(compose ARGS compose Config --set 1=42 --pick 5=cfgGetID --date 2024-01-02)
compare(send MASK_TIMES ARGS --simulate send "01 42 FE 07 00 09 51")
compare(monitor ARGS --simulate monitor --count 25 --no-color)
compare(monitor-accept ARGS --simulate monitor --accept --count 25 --no-color)

# A capture's UTC stamps as local time lines on both sides of the summer time changes,
# in the zone TZ names (Wine takes it as the system's zone).
file(WRITE ${WORK_DIR}/own.lumocap "lumo-capture 1 start=1711846790.000000
1711846799.500000 msg hw=0 03 FE 30 08 00 01 01 3C
1711846800.250000 msg hw=750 03 FE 30 08 00 01 00 3B
1711846800.300000 link Buffer full
1729990799.999000 msg 05 FE 01 06 00 0A
1729990800.001000 msg hw=65535 05 FE 01 06 00 0B
")
set(ENV{TZ} "CET-1CEST,M3.5.0,M10.5.0/3")
compare(decode-capture ARGS decode --capture ${WORK_DIR}/own.lumocap)
compare(decode-capture-times ARGS decode --capture ${WORK_DIR}/own.lumocap --times)

# Local time now: Kathmandu is 5:45 ahead of UTC all year, so a zone applied wrongly or not
# at all shows in the minutes. Both runs are seconds apart: one minute of slack.
set(ENV{TZ} Asia/Kathmandu)
run_both(t "" --simulate monitor --times --count 2 --no-color)
set(pattern "t=([0-9]+)\\.([0-9]+)\\. ([0-9]+):([0-9][0-9]):")
foreach(side IN ITEMS lo wo)
  if(NOT t_${side} MATCHES "${pattern}")
    message(SEND_ERROR "local time: no time line in ${side}: ${t_${side}}")
    return()
  endif()
  math(EXPR minute_${side} "${CMAKE_MATCH_3} * 60 + ${CMAKE_MATCH_4}")
  set(day_${side} "${CMAKE_MATCH_1}.${CMAKE_MATCH_2}")
endforeach()
math(EXPR gap "(${minute_wo} - ${minute_lo} + 1440) % 1440")
if(gap GREATER 1 AND gap LESS 1439)
  message(SEND_ERROR "local time: Linux ${day_lo} minute ${minute_lo}, Windows ${day_wo} minute ${minute_wo}")
elseif(gap EQUAL 0 AND NOT day_lo STREQUAL day_wo)
  message(SEND_ERROR "local time: days differ: ${day_lo} / ${day_wo}")
else()
  message(STATUS "local time: same (${day_lo}, minute ${minute_lo} / ${minute_wo})")
endif()
