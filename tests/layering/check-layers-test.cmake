# Runs scripts/check-layers.cmake on small scratch source trees and checks its verdict:
#   cmake -DCHECK=<repo>/scripts/check-layers.cmake -DWORK_DIR=<scratch> -P check-layers-test.cmake
cmake_minimum_required(VERSION 3.20)
if(NOT CHECK OR NOT WORK_DIR)
  message(FATAL_ERROR "CHECK and WORK_DIR must be set")
endif()

set(failures "")

# layer_case(NAME EXPECT ITEM...): builds a tree from items "path:include" (the file
# includes that header; the header itself need not exist) and "SIDEWAYS:from>to"
# (an extra sideways edge), runs the check, and expects "holds" or a failure whose
# text matches EXPECT.
function(layer_case name expect)
  set(dir ${WORK_DIR}/${name})
  file(REMOVE_RECURSE ${dir})
  set(extra "")
  foreach(item IN LISTS ARGN)
    if(item MATCHES "^SIDEWAYS:(.+)$")
      list(APPEND extra ${CMAKE_MATCH_1})
    elseif(item MATCHES "^([^:]+):(.+)$")
      file(APPEND ${dir}/${CMAKE_MATCH_1} "#include \"${CMAKE_MATCH_2}\"\n")
    else()
      message(FATAL_ERROR "${name}: cannot read the item ${item}")
    endif()
  endforeach()
  string(REPLACE ";" "\\;" extra "${extra}")
  execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${dir} "-DEXTRA_SIDEWAYS=${extra}" -P ${CHECK}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  # CMake wraps long messages; compare the words only.
  string(REGEX REPLACE "[ \t\r\n]+" " " words "${out}")
  if(expect STREQUAL "holds")
    if(NOT rc EQUAL 0)
      string(APPEND failures "${name}: expected to hold, but:\n${out}\n")
    endif()
  elseif(rc EQUAL 0)
    string(APPEND failures "${name}: expected to fail with \"${expect}\", but it held\n")
  elseif(NOT words MATCHES "${expect}")
    string(APPEND failures "${name}: expected \"${expect}\", got:\n${out}\n")
  endif()
  set(failures "${failures}" PARENT_SCOPE)
endfunction()

# The edges the program has today hold: downwards, the one listed sideways edge, and
# the simulator known only to the backend.
set(today
  bus/BusMessage.h:base/HexText.h
  link/Receive.cpp:bus/BusMessage.h
  log/MessageRenderer.cpp:link/Receive.h
  tools/gui/ToolsPanel.cpp:log/gui/LogPanel.h
  firmware/gui/TProgressForm.cpp:controls/TGauge.h
  sim/VirtualDevices.cpp:link/FtDriver.h
  capture/CapturePlayer.cpp:log/MessageRenderer.h
  overview/CaptureSeries.cpp:capture/CapturePlayer.h
  backend/DriverBackend.cpp:sim/SimulatedDriver.h
  app/gui/TMainForm.cpp:overview/gui/OverviewPanel.h
  cli/Main.cpp:backend/DriverBackend.h)
layer_case(today holds ${today})

# A sideways include that closes a loop: log → capture with capture → log, and
# capture → overview with overview → capture.
layer_case(log_to_capture "log/MessageRenderer.cpp: includes capture/CapturePlayer.h, which lies above log"
  ${today} log/MessageRenderer.cpp:capture/CapturePlayer.h)
layer_case(capture_to_overview "capture/CapturePlayer.cpp: includes overview/Series.h, which lies above capture"
  ${today} capture/CapturePlayer.cpp:overview/Series.h)
# Within one rank: log → tools beside the listed tools → log.
layer_case(log_to_tools "log/gui/LogPanel.cpp: includes tools/gui/ToolsPanel.h, beside log on one rank"
  ${today} log/gui/LogPanel.cpp:tools/gui/ToolsPanel.h)
# An unlisted sideways edge fails even without a loop, so that one cannot be made later.
layer_case(compose_to_firmware "compose/Sending.cpp: includes firmware/HexReader.h, beside compose on one rank"
  ${today} compose/Sending.cpp:firmware/HexReader.h)
layer_case(bus_to_controls "bus/BusMessage.cpp: includes controls/TGauge.h, beside bus on one rank"
  ${today} bus/BusMessage.cpp:controls/TGauge.h)
# Listing the way back is refused as well, and so is a listed edge between ranks.
layer_case(listed_loop "sideways edge log>tools: closes a loop" ${today} SIDEWAYS:log>tools)
layer_case(listed_three_loop "sideways edge compose>sim: closes a loop"
  ${today} SIDEWAYS:compose>sim SIDEWAYS:sim>tools SIDEWAYS:tools>compose)
layer_case(listed_across_ranks "sideways edge capture>log: its two folders are not of one rank"
  ${today} SIDEWAYS:capture>log)

# The simulator, Qt and window headers.
layer_case(sim_wider "sim/Host.cpp: the simulator includes link/Receive.h"
  ${today} sim/Host.cpp:link/Receive.h)
layer_case(capture_to_sim "capture/CapturePlayer.cpp: includes the simulator"
  ${today} capture/CapturePlayer.cpp:sim/SimulatedDriver.h)
layer_case(qt_in_logic "log/LogWriter.cpp: logic file includes the Qt header QString"
  ${today} log/LogWriter.cpp:QString)
layer_case(window_in_logic "capture/CaptureRecorder.cpp: logic file includes the window header log/gui/LogPanel.h"
  ${today} capture/CaptureRecorder.cpp:log/gui/LogPanel.h)
layer_case(unknown_folder "extra/Thing.cpp: folder extra has no place" ${today} extra/Thing.cpp:base/HexText.h)

file(REMOVE_RECURSE ${WORK_DIR})
if(failures)
  message(FATAL_ERROR "The layer check judged wrongly:\n${failures}")
endif()
