#!/usr/bin/env bash
# Installs a built tree into a temporary prefix, then builds examples/host (a host of
# <plotvia/Chart.h>) outside the tree against it — once with find_package(Plotvia), once with
# pkg-config — and runs both, builds and runs examples/com-host, runs the installed plotvia
# command, and builds and runs the Qt examples. Usage: scripts/check-install.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix="$work/prefix"
mkdir -p "$work/with-pkg-config"
cmake --install "$build" --prefix "$prefix" >/dev/null
pc=$(find "$prefix" -name plotvia.pc)
libdir=$(dirname "$(dirname "$pc")")
export LD_LIBRARY_PATH="$libdir${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}" # for a shared libplotvia

# examples/host is README's C++ example (<plotvia/Chart.h>): it writes chart.png where it runs.
cmake -S examples/host -B "$work/with-cmake" -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
cmake --build "$work/with-cmake" -j"${PLOTVIA_JOBS:-$(nproc)}" >/dev/null
(cd "$work/with-cmake" && PLOTVIA_REGISTRY=memory ./plotvia-host)

# shellcheck disable=SC2046 # pkg-config's words are separate arguments
g++ -std=c++20 -O1 examples/host/main.cpp -o "$work/with-pkg-config/plotvia-host" \
    $(PKG_CONFIG_PATH="$(dirname "$pc")" pkg-config --cflags --libs --static plotvia)
(cd "$work/with-pkg-config" && PLOTVIA_REGISTRY=memory ./plotvia-host)
cmp "$work/with-cmake/chart.png" "$work/with-pkg-config/chart.png"

# The host of the automation surface, as well.
cmake -S examples/com-host -B "$work/com-host" -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
cmake --build "$work/com-host" -j"${PLOTVIA_JOBS:-$(nproc)}" >/dev/null
PLOTVIA_REGISTRY=memory "$work/com-host/plotvia-com-host" --png "$work/com-host.png"

"$prefix/bin/plotvia" render examples/data/process.csv -o "$work/render.png"

# The Qt widget, when the build had Qt 6: examples/qt-trend outside the tree with
# find_package(Plotvia COMPONENTS qt) starts on Qt's offscreen platform, shows the example data,
# writes its window's picture and quits; README's examples/qt-hello builds with pkg-config.
qt=no
if [ -n "$(find "$prefix" -name plotvia-qt.pc)" ]; then
  cmake -S examples/qt-trend -B "$work/qt-trend" -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
  cmake --build "$work/qt-trend" -j"${PLOTVIA_JOBS:-$(nproc)}" >/dev/null
  QT_QPA_PLATFORM=offscreen PLOTVIA_REGISTRY=memory "$work/qt-trend/plotvia-qt-trend" \
      examples/data/process.csv --snapshot "$work/qt-trend.png" 2>"$work/qt-trend.log" ||
    { cat "$work/qt-trend.log" >&2; exit 1; }
  test -s "$work/qt-trend.png"
  # shellcheck disable=SC2046 # pkg-config's words are separate arguments
  g++ -std=c++20 -O1 examples/qt-hello/main.cpp -o "$work/qt-hello" \
      $(PKG_CONFIG_PATH="$(dirname "$pc")" pkg-config --cflags --libs --static plotvia-qt)
  qt=yes
elif [ -n "${PLOTVIA_REQUIRE_ALL:-}" ] && [ "$PLOTVIA_REQUIRE_ALL" != 0 ]; then
  echo "install check: the build has no Qt widget (PLOTVIA_REQUIRE_ALL is set)" >&2
  exit 1
fi

# The installed command finds the resource modules installed next to the library: with the
# "Locale" setting 407 it registers the control under its German name.
printf 'plotvia-registry 1\n[HKEY_CURRENT_USER\\Software\\Brennick\\Tellor Localization]\n"Locale"=sz:"407"\n' \
    >"$work/registry"
LC_ALL=C PLOTVIA_REGISTRY="$work/registry" "$prefix/bin/plotvia" register >/dev/null
grep -q 'Plotvia-Diagrammsteuerelement' "$work/registry"
echo "install check: examples/host built with find_package and with pkg-config against $build; both drew the same chart; examples/com-host ran"
[ "$qt" = yes ] && echo "install check: examples/qt-trend (find_package COMPONENTS qt) showed the data; examples/qt-hello built with pkg-config"
exit 0
