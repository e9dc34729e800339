# Checks which way the source folders depend on each other:
#   cmake -DSOURCE_DIR=<repo>/src -P scripts/check-layers.cmake
# Fails (with every offending line) when
#  - a logic file (src/<sub>/*, not src/<sub>/gui/*) includes a Qt header: lumo_core
#    stays Qt-free, also in headers that only windows happen to include;
#  - a logic file includes a window header (<sub>/gui/...);
#  - a file includes a folder of a higher rank (the list below), or a folder of its
#    own rank that the list of sideways edges does not name;
#  - the simulator includes more than the bus and link's driver seam, or anything
#    below the backend includes the simulator.
# Since every edge points to a lower rank or is a listed sideways edge, and the listed
# edges are themselves refused when they close a loop, no include cycle between
# folders passes.
# EXTRA_SIDEWAYS (a list of "from>to") adds sideways edges for one run; the check's own
# test uses it to show that a listed loop is refused.
cmake_minimum_required(VERSION 3.20)
if(NOT SOURCE_DIR)
  message(FATAL_ERROR "SOURCE_DIR not set")
endif()

set(rank_base 0)
set(rank_bus 1)
set(rank_controls 1)
set(rank_link 2)
foreach(sub IN ITEMS log compose firmware tools sim)
  set(rank_${sub} 3)
endforeach()
set(rank_capture 4)     # records and replays what log renders
set(rank_overview 5)    # counts live traffic and reads captures
set(rank_sequence 5)    # sends and expects through link, compose and log
set(rank_backend 6)     # the only folder below the programs that knows the simulator
set(rank_app 7)
set(rank_cli 7)

# Sideways edges between folders of one rank, "from>to": the tools read the text
# selected in the log through its panel.
set(sideways "tools>log" ${EXTRA_SIDEWAYS})

set(problems "")

# The listed edges: each within one rank, and no loop among them.
foreach(edge IN LISTS sideways)
  string(REPLACE ">" ";" ends "${edge}")
  list(GET ends 0 from)
  list(GET ends 1 to)
  if(NOT DEFINED rank_${from} OR NOT DEFINED rank_${to} OR NOT rank_${from} EQUAL rank_${to})
    string(APPEND problems "sideways edge ${edge}: its two folders are not of one rank\n")
    continue()
  endif()
  # Folders reachable from "to" over listed edges; reaching "from" closes a loop.
  set(reached ${to})
  set(queue ${to})
  while(queue)
    list(POP_FRONT queue at)
    foreach(other IN LISTS sideways)
      if(other MATCHES "^${at}>(.+)$" AND NOT CMAKE_MATCH_1 IN_LIST reached)
        list(APPEND reached ${CMAKE_MATCH_1})
        list(APPEND queue ${CMAKE_MATCH_1})
      endif()
    endforeach()
  endwhile()
  if(from IN_LIST reached)
    string(APPEND problems "sideways edge ${edge}: closes a loop among the listed edges\n")
  endif()
endforeach()

file(GLOB_RECURSE files RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/*.h ${SOURCE_DIR}/*.cpp)
foreach(f IN LISTS files)
  string(REGEX MATCH "^[^/]+" sub "${f}")
  if(NOT DEFINED rank_${sub})
    string(APPEND problems "${f}: folder ${sub} has no place in the layer order\n")
    continue()
  endif()
  set(is_gui FALSE)
  if(f MATCHES "^[^/]+/gui/" OR sub STREQUAL "controls")
    set(is_gui TRUE)
  endif()
  file(STRINGS ${SOURCE_DIR}/${f} includes REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
  foreach(line IN LISTS includes)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[<\"]([^>\"]*)[>\"].*$" "\\1" inc "${line}")
    if(NOT is_gui AND NOT sub STREQUAL "app" AND inc MATCHES "^(Q[A-Za-z0-9]+|Qt[A-Za-z0-9]*/.*)$")
      string(APPEND problems "${f}: logic file includes the Qt header ${inc}\n")
    endif()
    if(NOT inc MATCHES "^([a-z]+)/")
      continue()
    endif()
    set(target ${CMAKE_MATCH_1})
    if(NOT DEFINED rank_${target} OR target STREQUAL sub)
      continue()
    endif()
    if(NOT is_gui AND NOT sub STREQUAL "app" AND inc MATCHES "^[a-z]+/gui/")
      string(APPEND problems "${f}: logic file includes the window header ${inc}\n")
    endif()
    if(sub STREQUAL "sim" AND NOT (target STREQUAL "base" OR target STREQUAL "bus" OR inc STREQUAL "link/FtDriver.h"))
      string(APPEND problems "${f}: the simulator includes ${inc} (only base, bus and link/FtDriver.h)\n")
    elseif(target STREQUAL "sim" AND rank_${sub} LESS rank_backend)
      string(APPEND problems "${f}: includes the simulator (${inc}); only the backend and the programs do\n")
    elseif(rank_${target} GREATER rank_${sub})
      string(APPEND problems "${f}: includes ${inc}, which lies above ${sub}\n")
    elseif(rank_${target} EQUAL rank_${sub} AND NOT "${sub}>${target}" IN_LIST sideways)
      string(APPEND problems "${f}: includes ${inc}, beside ${sub} on one rank (not a listed sideways edge)\n")
    endif()
  endforeach()
endforeach()

if(problems)
  message(FATAL_ERROR "Layering broken:\n${problems}")
endif()
message(STATUS "Layering holds")
