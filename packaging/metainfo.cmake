# The AppStream data with the release the program is: its version and its build date
# (from the build's generated/BuildDate.h, so that both say the same day).
#   cmake -DHEADER=<BuildDate.h> -DIN=<metainfo.xml.in> -DOUT=<metainfo.xml> -DVERSION=<x.y.z.w> -P metainfo.cmake
file(STRINGS ${HEADER} line REGEX "^#define LUMO_BUILD_DATE \"[0-9]+/[0-9]+/[0-9]+\"")
string(REGEX REPLACE ".*\"([0-9]+)/([0-9]+)/([0-9]+)\".*" "\\1-\\2-\\3" LUMO_RELEASE_DATE "${line}")
if(NOT LUMO_RELEASE_DATE MATCHES "^[0-9]+-[0-9]+-[0-9]+$")
  message(FATAL_ERROR "${HEADER} holds no build date")
endif()
set(PROJECT_VERSION ${VERSION})
configure_file(${IN} ${OUT} @ONLY)
