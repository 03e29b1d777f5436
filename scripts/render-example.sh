#!/usr/bin/env bash
# Sets up, builds and runs the main job: renders a picture to out/ as a PNG.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)"
mkdir -p out
if [ -x build/tools/plotvia/plotvia ] && [ -f examples/data/process.csv ]; then
  build/tools/plotvia/plotvia render examples/data/process.csv -o out/chart.png
  echo "wrote out/chart.png"
else
  build/examples/demo-device/demo-device -o out/demo-device.png
  echo "wrote out/demo-device.png"
fi
