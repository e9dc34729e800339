#!/usr/bin/env bash
# Qt 6 for Windows, cross-built on Debian from Debian's own Qt sources (the version the
# Linux build uses), with QCustomPlot for the value plots, installed into a cache folder
# outside the checkout:
#   ${XDG_CACHE_HOME:-~/.cache}/lumo-tester/qt-<version>-mingw
# `./test.sh --windows` builds lumo-tester.exe against it when it is there.
#
#   scripts/qt-windows.sh            build (only when an input changed; else says so)
#   scripts/qt-windows.sh --prefix   print the folder it installs into, build nothing
#
# It takes about 45 minutes on two free cores (76 minutes of CPU time) and uses them all:
# on a shared machine, start it as `nice -n 5 scripts/qt-windows.sh`. Stopped or failed, it
# goes on where it stopped when started again.
#
# The sources come with `apt-get source` from the deb-src side of the archive this machine
# already uses, through a source list and package lists of this script's own (the
# machine's apt configuration stays as it is). Only the modules the window needs are
# built: Core, Gui, Widgets, PrintSupport, Test (the window tests), the Windows platform
# plugin, the offscreen plugin and the styles. The tools that run during the build (moc,
# uic, rcc) are Debian's own Qt 6 host tools.
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD

lumo_qt_windows_packages=(qt6-base-dev qt6-base-dev-tools libqcustomplot-dev dpkg-dev
                          g++-mingw-w64-x86-64-posix cmake ninja-build)

package_version() { dpkg-query -W -f='${Version}' "$1" 2>/dev/null; }

cache="${XDG_CACHE_HOME:-$HOME/.cache}/lumo-tester"
qt_version_full=$(package_version qt6-base-dev || true)
qt_version=${qt_version_full%%+*}
[ -n "$qt_version" ] || qt_version=6.4.2
prefix="$cache/qt-$qt_version-mingw"
if [ "${1:-}" = "--prefix" ]; then echo "$prefix"; exit 0; fi

. scripts/deps.sh
lumo_install_deps "${lumo_qt_windows_packages[@]}"
qt_version_full=$(package_version qt6-base-dev)
plot_version_full=$(package_version libqcustomplot-dev)

# Qt itself. Tablet events stay off: they need src/3rdparty/wintab, which Debian's source
# does not carry. Everything the window does not use stays out.
qt_options=(
  -DCMAKE_BUILD_TYPE=Release
  -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake
  -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF
  -DBUILD_SHARED_LIBS=ON
  -DFEATURE_sql=OFF -DFEATURE_network=OFF -DFEATURE_opengl=OFF -DFEATURE_dbus=OFF
  -DFEATURE_concurrent=OFF -DFEATURE_xml=OFF -DFEATURE_vulkan=OFF
  -DFEATURE_tabletevent=OFF -DFEATURE_openssl=OFF
  -DFEATURE_printsupport=ON -DFEATURE_testlib=ON -DFEATURE_widgets=ON
  -DFEATURE_direct2d=OFF -DFEATURE_system_zlib=OFF -DFEATURE_system_pcre2=OFF
  -DFEATURE_system_harfbuzz=OFF -DFEATURE_system_freetype=OFF -DFEATURE_system_png=OFF
  -DFEATURE_system_jpeg=OFF -DFEATURE_jpeg=OFF -DFEATURE_gif=OFF
)
plot_recipe_version=1

# What the Qt build tree is made from, and what the cached installation is made from; a
# change of any of them builds again. A change elsewhere in this script does not.
qt_stamp="qt6-base $qt_version_full
mingw $(x86_64-w64-mingw32-g++-posix -dumpfullversion 2>/dev/null)
options $(printf '%s\n' "${qt_options[@]}" | sha256sum | cut -c1-16)"
stamp_text="$qt_stamp
qcustomplot $plot_version_full recipe $plot_recipe_version"
if [ -f "$prefix/lumo-stamp.txt" ] && [ "$(cat "$prefix/lumo-stamp.txt")" = "$stamp_text" ]; then
  echo "Qt for Windows is up to date in $prefix"
  exit 0
fi

# The sources and the build tree stay until the installation is complete: a build that
# stopped (a failure, a reboot) goes on where it stopped when run again with the same
# inputs.
work="$cache/qt-windows-work"
started=$(date +%s)
if [ ! -f "$work/lumo-stamp.txt" ] || [ "$(cat "$work/lumo-stamp.txt")" != "$qt_stamp" ]; then
  rm -rf "$work"
  mkdir -p "$work/apt/lists/partial" "$work/apt/sources.list.d" "$work/apt/cache/archives/partial" "$work/src"

  # deb-src entries for the archives the machine's own deb entries name.
  : >"$work/apt/sources.list"
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$f" ] || continue
    sed -n -E 's/^[[:space:]]*deb([[:space:]])/deb-src\1/p' "$f" >>"$work/apt/sources.list"
  done
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    sed -E 's/^Types:.*\bdeb\b.*/Types: deb-src/' "$f" >"$work/apt/sources.list.d/$(basename "$f")"
  done
  apt_options=(-o "Dir::Etc::sourcelist=$work/apt/sources.list"
               -o "Dir::Etc::sourceparts=$work/apt/sources.list.d"
               -o "Dir::State::Lists=$work/apt/lists"
               -o "Dir::Cache=$work/apt/cache"
               -o "APT::Sandbox::User=root")
  echo "Fetching the sources of qt6-base $qt_version_full and qcustomplot $plot_version_full"
  apt-get "${apt_options[@]}" update -q
  (cd "$work/src" && apt-get "${apt_options[@]}" source -q "qt6-base=$qt_version_full" "qcustomplot=$plot_version_full")
  printf '%s\n' "$qt_stamp" >"$work/lumo-stamp.txt"
else
  echo "Going on with the Qt build in $work"
fi
qtsrc=$(find "$work/src" -maxdepth 1 -type d -name 'qt6-base-*' | head -n 1)
plotsrc=$(find "$work/src" -maxdepth 1 -type d -name 'qcustomplot-*' | head -n 1)
[ -d "$qtsrc" ] && [ -d "$plotsrc" ] || { echo "qt-windows.sh: the sources were not unpacked" >&2; exit 1; }

# Qt 6.4's Gui builds its DirectWrite font engine and font database only together with
# Direct2D, which is off here, while PrintSupport and the Windows platform plugin use them
# whenever DirectWrite is on: the DLLs would not link. Build them with DirectWrite alone
# (each a no-op once done).
sed -i 's/CONDITION QT_FEATURE_direct2d AND QT_FEATURE_directwrite/CONDITION QT_FEATURE_directwrite/' \
  "$qtsrc/src/gui/CMakeLists.txt"
sed -i 's/QT_CONFIG(directwrite) \&\& QT_CONFIG(direct2d)/QT_CONFIG(directwrite)/' \
  "$qtsrc/src/gui/text/windows/qwindowsfontdatabasebase.cpp" "$qtsrc/src/gui/text/windows/qwindowsfontdatabase.cpp"
# The Windows platform plugin asks for the dynamic OpenGL loader, which stays configured on
# with OpenGL off, where its declarations are missing.
sed -i 's/^#if QT_CONFIG(dynamicgl)$/#if QT_CONFIG(dynamicgl) \&\& QT_CONFIG(opengl)/' \
  "$qtsrc/src/plugins/platforms/windows/qwindowswindow.cpp"

if [ ! -f "$work/build-qt/build.ninja" ]; then
  cmake -S "$qtsrc" -B "$work/build-qt" -G Ninja -Wno-dev \
    -DCMAKE_TOOLCHAIN_FILE="$repo/cmake/mingw-w64-x86_64.cmake" \
    -DCMAKE_INSTALL_PREFIX="$prefix" "${qt_options[@]}"
fi
cmake --build "$work/build-qt"
rm -rf "$prefix"
cmake --install "$work/build-qt"

# QCustomPlot as a DLL with a CMake package of the name the Linux build finds.
mkdir -p "$work/build-plot"
cat >"$work/build-plot/CMakeLists.txt" <<CMAKE
cmake_minimum_required(VERSION 3.20)
project(QCustomPlotQt6 LANGUAGES CXX)
find_package(Qt6 REQUIRED COMPONENTS Widgets PrintSupport)
set(CMAKE_AUTOMOC ON)
add_library(QCustomPlotQt6 SHARED "$plotsrc/qcustomplot.cpp" "$plotsrc/qcustomplot.h")
set_target_properties(QCustomPlotQt6 PROPERTIES OUTPUT_NAME qcustomplot-qt6 PREFIX "")
target_compile_definitions(QCustomPlotQt6 PRIVATE QCUSTOMPLOT_COMPILE_LIBRARY
                           INTERFACE QCUSTOMPLOT_USE_LIBRARY)
target_include_directories(QCustomPlotQt6 INTERFACE \$<INSTALL_INTERFACE:include>)
target_link_libraries(QCustomPlotQt6 PUBLIC Qt6::Widgets Qt6::PrintSupport)
install(TARGETS QCustomPlotQt6 EXPORT QCustomPlotQt6Targets
        RUNTIME DESTINATION bin LIBRARY DESTINATION lib ARCHIVE DESTINATION lib)
install(FILES "$plotsrc/qcustomplot.h" DESTINATION include)
install(EXPORT QCustomPlotQt6Targets NAMESPACE QCustomPlotQt6:: DESTINATION lib/cmake/QCustomPlotQt6)
file(WRITE "\${CMAKE_CURRENT_BINARY_DIR}/QCustomPlotQt6Config.cmake"
     "include(CMakeFindDependencyMacro)\nfind_dependency(Qt6 COMPONENTS Widgets PrintSupport)\ninclude(\"\\\${CMAKE_CURRENT_LIST_DIR}/QCustomPlotQt6Targets.cmake\")\n")
install(FILES "\${CMAKE_CURRENT_BINARY_DIR}/QCustomPlotQt6Config.cmake" DESTINATION lib/cmake/QCustomPlotQt6)
CMAKE
cmake -S "$work/build-plot" -B "$work/build-plot/out" -G Ninja -Wno-dev \
  -DCMAKE_TOOLCHAIN_FILE="$repo/cmake/mingw-w64-x86_64.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_PREFIX_PATH="$prefix" \
  -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake
cmake --build "$work/build-plot/out"
cmake --install "$work/build-plot/out"

printf '%s\n' "$stamp_text" >"$prefix/lumo-stamp.txt"
ended=$(date +%s)
echo "Qt for Windows built in $(( (ended - started) / 60 )) min (this run) into $prefix ($(du -sh "$prefix" | cut -f1))"
# The sources and the build tree are only needed to build again.
rm -rf "$work"
