#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the tools need, when they are missing.
# With --fuzz also clang and its libFuzzer run-time, for scripts/fuzz.sh.
set -euo pipefail
packages=(cmake g++ make pkg-config libgtest-dev libgmock-dev libbenchmark-dev
          libfreetype-dev libfontconfig-dev libpng-dev libjpeg-dev libgif-dev zlib1g-dev
          libx11-dev libxtst-dev libcli11-dev xvfb xauth fonts-liberation2 fonts-dejavu-core
          dpkg-dev file tzdata
          # The Python module: built with pybind11 for Debian's python3, installed with pip from
          # the tree without downloads, tested with pytest (pandas: its optional column input).
          pybind11-dev python3-dev python3-numpy python3-pytest python3-setuptools python3-wheel
          python3-pip python3-venv python3-pandas
          # Vector output (cairo) and its independent readers in the tests; calendar time zones.
          libcairo2-dev poppler-utils librsvg2-bin libhowardhinnant-date-dev
          # Printing to CUPS printers, and a real CUPS server with a test printer in the tests.
          libcups2-dev cups-daemon cups-client
          # Table sources: SQLite files and PostgreSQL servers (a real server in the tests).
          libsqlite3-dev libpq-dev postgresql
          # Live data over MQTT: the client library, and a real broker and its clients in the tests.
          libmosquitto-dev mosquitto mosquitto-clients
          # The Qt 6 widget.
          qt6-base-dev)
[ "${1:-}" = "--fuzz" ] && packages+=(clang libclang-rt-dev)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "installing: ${missing[*]}"
  sudo_cmd=""
  [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
  $sudo_cmd apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq "${missing[@]}" >/dev/null
fi
