#!/usr/bin/env bash
# Makes the Debian package from a built tree (cpack -G DEB) and checks that installing it with
# apt-get gives a working `plotvia render`, a C++ host of <plotvia/Chart.h> that builds and
# draws, and (package plotvia-qt) a Qt application that shows the data; the packages are removed
# again afterwards. Installing
# needs root; without it only the package is made and listed.
# Usage: scripts/check-deb.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
root=$(pwd)
(cd "$build" && rm -f plotvia_*.deb plotvia-qt_*.deb && cpack -G DEB >/dev/null)
deb=$(ls "$build"/plotvia_*.deb)
dpkg-deb -f "$deb" Package Version Depends
# The Qt widget's own package, when the build had Qt 6.
qtdeb=$(ls "$build"/plotvia-qt_*.deb 2>/dev/null || true)
[ -n "$qtdeb" ] && dpkg-deb -f "$qtdeb" Package Version Depends
# CI sets PLOTVIA_REQUIRE_ALL: there a check that cannot run fails instead of passing unrun.
require_all() { [ -n "${PLOTVIA_REQUIRE_ALL:-}" ] && [ "$PLOTVIA_REQUIRE_ALL" != 0 ]; }
if [ "$(id -u)" -ne 0 ]; then
  if require_all; then
    echo "check-deb: not root, so $deb cannot be installed (PLOTVIA_REQUIRE_ALL is set)" >&2
    exit 1
  fi
  echo "check-deb: not root, $deb made but not installed (the install was not checked)"
  exit 0
fi
work=$(mktemp -d)
trap 'rm -rf "$work"; dpkg -r plotvia-qt plotvia >/dev/null 2>&1 || true' EXIT
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "$root/$deb" >/dev/null
/usr/bin/plotvia render examples/data/process.csv -o "$work/chart.png"
test -s "$work/chart.png"
# A C++ host outside the tree: README's example of <plotvia/Chart.h> against the installed package.
# shellcheck disable=SC2046 # pkg-config's words are separate arguments
g++ -std=c++20 -O1 examples/host/main.cpp -o "$work/plotvia-host" \
    $(pkg-config --cflags --libs --static plotvia)
(cd "$work" && rm -f chart.png && PLOTVIA_REGISTRY=memory ./plotvia-host && test -s chart.png)
echo "check-deb: a host of <plotvia/Chart.h> built against the installed package drew its chart"
# A Qt application outside the tree: examples/qt-trend with find_package(Plotvia COMPONENTS qt)
# against the installed plotvia-qt, on Qt's offscreen platform: it shows the data and quits.
if [ -n "$qtdeb" ]; then
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "$root/$qtdeb" >/dev/null
  cmake -S examples/qt-trend -B "$work/qt-trend" >/dev/null
  cmake --build "$work/qt-trend" -j"${PLOTVIA_JOBS:-$(nproc)}" >/dev/null
  QT_QPA_PLATFORM=offscreen PLOTVIA_REGISTRY=memory "$work/qt-trend/plotvia-qt-trend" \
      examples/data/process.csv --snapshot "$work/qt-trend.png" 2>"$work/qt-trend.log" ||
    { cat "$work/qt-trend.log" >&2; exit 1; }
  test -s "$work/qt-trend.png"
  echo "check-deb: $(basename "$qtdeb") installed; a Qt application built against it showed the data"
elif require_all; then
  echo "check-deb: the build made no plotvia-qt package (PLOTVIA_REQUIRE_ALL is set)" >&2
  exit 1
fi
# The Python module, when the build had it, imports from the installed package.
has_python=no
dpkg -L plotvia | grep -q '/dist-packages/plotvia/' && /usr/bin/python3 -c 'import numpy' 2>/dev/null &&
  has_python=yes
if [ "$has_python" = no ] && require_all; then
  echo "check-deb: the package has no Python module, or python3-numpy is missing" \
       "(PLOTVIA_REQUIRE_ALL is set)" >&2
  exit 1
fi
if [ "$has_python" = yes ]; then
  (cd "$work" && PLOTVIA_REGISTRY=memory /usr/bin/python3 -c '
import numpy as np, plotvia
chart = plotvia.Chart(320, 200)
chart.add_trend(np.arange(60) * 60.0 + 1.77e9, np.sin(np.arange(60) / 9.0), name="A")
chart.save_png("python.png")')
  test -s "$work/python.png"
  echo "check-deb: the installed Python module drew a chart"
fi
echo "check-deb: $(basename "$deb") installed with apt-get; /usr/bin/plotvia rendered the example"
