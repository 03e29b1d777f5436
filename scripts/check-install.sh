#!/usr/bin/env bash
# Installs a built tree into a temporary prefix, then builds examples/host outside the tree
# against it — once with find_package(Plotvia), once with pkg-config — and runs both, and the
# installed plotvia command. Usage: scripts/check-install.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix="$work/prefix"
cmake --install "$build" --prefix "$prefix" >/dev/null
pc=$(find "$prefix" -name plotvia.pc)
libdir=$(dirname "$(dirname "$pc")")
export LD_LIBRARY_PATH="$libdir${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}" # for a shared libplotvia

cmake -S examples/host -B "$work/with-cmake" -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
cmake --build "$work/with-cmake" -j"$(nproc)" >/dev/null
"$work/with-cmake/plotvia-host" --png "$work/cmake.png"

# shellcheck disable=SC2046 # pkg-config's words are separate arguments
g++ -std=c++20 -O1 examples/host/main.cpp -o "$work/with-pkg-config" \
    $(PKG_CONFIG_PATH="$(dirname "$pc")" pkg-config --cflags --libs --static plotvia)
"$work/with-pkg-config" --png "$work/pkg-config.png"
cmp "$work/cmake.png" "$work/pkg-config.png"

"$prefix/bin/plotvia" render examples/data/process.csv -o "$work/render.png"

# The installed command finds the resource modules installed next to the library: with the
# "Locale" setting 407 it registers the control under its German name.
printf 'plotvia-registry 1\n[HKEY_CURRENT_USER\\Software\\Brennick\\Tellor Localization]\n"Locale"=sz:"407"\n' \
    >"$work/registry"
LC_ALL=C PLOTVIA_REGISTRY="$work/registry" "$prefix/bin/plotvia" register >/dev/null
grep -q 'Plotvia-Diagrammsteuerelement' "$work/registry"
echo "install check: examples/host built with find_package and with pkg-config against $build; both ran"
