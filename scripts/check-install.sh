#!/usr/bin/env bash
# Installs a built tree into a temporary prefix, then builds examples/host (a host of
# <plotvia/Chart.h>) outside the tree against it — once with find_package(Plotvia), once with
# pkg-config — and runs both, builds and runs examples/com-host, and runs the installed plotvia
# command. Usage: scripts/check-install.sh [BUILD_DIR]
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

# The installed command finds the resource modules installed next to the library: with the
# "Locale" setting 407 it registers the control under its German name.
printf 'plotvia-registry 1\n[HKEY_CURRENT_USER\\Software\\Brennick\\Tellor Localization]\n"Locale"=sz:"407"\n' \
    >"$work/registry"
LC_ALL=C PLOTVIA_REGISTRY="$work/registry" "$prefix/bin/plotvia" register >/dev/null
grep -q 'Plotvia-Diagrammsteuerelement' "$work/registry"
echo "install check: examples/host built with find_package and with pkg-config against $build; both drew the same chart; examples/com-host ran"
