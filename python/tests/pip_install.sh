#!/usr/bin/env bash
# `pip install .` from the repository's root into a fresh virtual environment of the given
# interpreter, as a user installs the module, then the installed module used from outside the
# tree: its version, and a chart drawn, zoomed and written (without numpy in the environment,
# an empty chart). Nothing is downloaded: the environment sees the system's packages
# (--system-site-packages) and pip looks at no index.
# Usage: pip_install.sh PYTHON SOURCE_DIR BUILD_DIR VERSION [--system-site-packages]
set -euo pipefail
python=$1 source=$2 build=$3 version=$4 site=${5:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$python" -m venv $site "$work/env"
deps=""
"$work/env/bin/python" -c 'import numpy' 2>/dev/null || deps="--no-deps"
# shellcheck disable=SC2086 # an empty $deps is no argument
(cd "$source" && PLOTVIA_BUILD_DIR="$build" CMAKE_BUILD_PARALLEL_LEVEL="${PLOTVIA_JOBS:-4}" \
    "$work/env/bin/pip" install --no-index --no-cache-dir -q $deps .)
cd "$work"
PLOTVIA_REGISTRY=memory PLOTVIA_BACKEND=headless "$work/env/bin/python" - "$version" <<'PY'
import sys
import plotvia

assert plotvia.__version__ == sys.argv[1], plotvia.__version__
assert "/env/" in plotvia.__file__, plotvia.__file__  # the installed module, not the tree's
chart = plotvia.Chart(320, 200)
try:
    import numpy as np
except ImportError:
    np = None
if np is not None:
    chart.add_trend(np.arange(120) * 60.0 + 1.77e9, np.sin(np.arange(120) / 9.0), name="A")
    assert chart.zoom_area(20, 60) and chart.zoom_level == 1
chart.save_png("chart.png")
print("installed plotvia", plotvia.__version__, "for Python", sys.version.split()[0],
      "with numpy" if np is not None else "without numpy")
PY
test -s "$work/chart.png"
