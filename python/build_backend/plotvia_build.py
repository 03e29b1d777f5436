"""How `pip install .` builds the Python module from the repository's root, with nothing but the
standard library: the project's CMake builds the extension plotvia._plotvia for the interpreter
that runs pip (any CPython 3.9 or newer with its development headers), and the wheel is written
here. Nothing is downloaded at build time: CMake, the compiler and pybind11 come from the system
(Debian: scripts/setup-deps.sh installs them); numpy is the module's one dependency at run time.

Settings (pip's --config-settings, or the environment): build-dir / PLOTVIA_BUILD_DIR keeps the
CMake build there between installs (else a temporary one); CMAKE_BUILD_PARALLEL_LEVEL sets the
build's jobs (8 at most by default). ccache is used where it is installed."""

import base64
import hashlib
import os
import pathlib
import re
import shutil
import subprocess
import sys
import sysconfig
import tempfile
import zipfile

ROOT = pathlib.Path(__file__).resolve().parents[2]
PACKAGE = ROOT / "python" / "plotvia"
SUMMARY = ("The Plotvia chart control from Python: late-bound automation objects, sample sources "
           "from numpy arrays, charts and their events")


def _version():
    """The library's version, as plotvia/Version.h says."""
    header = (ROOT / "include" / "plotvia" / "Version.h").read_text()
    return re.search(r'#define PLOTVIA_VERSION_STRING "([0-9.]+)"', header).group(1)


def _tag():
    """The wheel's tag for this interpreter: cp311-cp311-linux_x86_64, say."""
    if sys.implementation.name != "cpython" or sys.version_info < (3, 9):
        raise RuntimeError("plotvia builds for CPython 3.9 or newer, not "
                           f"{sys.implementation.name} {sys.version.split()[0]}")
    python = f"cp{sys.version_info.major}{sys.version_info.minor}"
    soabi = sysconfig.get_config_var("SOABI") or ""
    abi = re.sub(r"^cpython-(\d+)([a-z]*)-.*$", r"cp\1\2", soabi) if soabi else python
    platform = re.sub(r"[-.]", "_", sysconfig.get_platform())
    return f"{python}-{abi}-{platform}"


def _setting(config_settings, name, variable):
    value = (config_settings or {}).get(name)
    return value if value else os.environ.get(variable)


def _build_extension(build_dir):
    """Builds _plotvia for this interpreter in build_dir; the path of the extension built."""
    include = sysconfig.get_paths()["include"]
    if not (pathlib.Path(include) / "Python.h").exists():
        raise RuntimeError(f"{sys.executable} has no development headers ({include}/Python.h): "
                           "install them (Debian: python3-dev) to build plotvia")
    command = ["cmake", "-S", str(ROOT), "-B", str(build_dir), "-DCMAKE_BUILD_TYPE=Release",
               f"-DPLOTVIA_PYTHON_EXECUTABLE={sys.executable}", "-DPLOTVIA_PYTHON=ON",
               "-DPLOTVIA_TESTS=OFF", "-DPLOTVIA_BENCH=OFF"]
    if shutil.which("ccache"):
        command.append("-DCMAKE_CXX_COMPILER_LAUNCHER=ccache")
    subprocess.run(command, check=True, stdout=sys.stderr)
    jobs = os.environ.get("CMAKE_BUILD_PARALLEL_LEVEL", str(min(os.cpu_count() or 1, 8)))
    subprocess.run(["cmake", "--build", str(build_dir), "--target", "_plotvia", "-j", jobs],
                   check=True, stdout=sys.stderr)
    suffix = sysconfig.get_config_var("EXT_SUFFIX")
    built = build_dir / "python" / "plotvia" / f"_plotvia{suffix}"
    if not built.exists():
        raise RuntimeError(f"the build left no {built.name} in {built.parent}")
    return built


def _metadata(version):
    return (f"Metadata-Version: 2.1\nName: plotvia\nVersion: {version}\nSummary: {SUMMARY}\n"
            "Requires-Python: >=3.9\nRequires-Dist: numpy\n"
            "Provides-Extra: pandas\nRequires-Dist: pandas; extra == \"pandas\"\n"
            "Description-Content-Type: text/markdown\n\n"
            + (ROOT / "python" / "README.md").read_text())


def _write_wheel(path, files, version, tag):
    """files: (name in the wheel, bytes). Adds the .dist-info with its RECORD."""
    info = f"plotvia-{version}.dist-info"
    files = list(files) + [
        (f"{info}/METADATA", _metadata(version).encode()),
        (f"{info}/WHEEL", ("Wheel-Version: 1.0\nGenerator: plotvia_build\n"
                           f"Root-Is-Purelib: false\nTag: {tag}\n").encode()),
        (f"{info}/top_level.txt", b"plotvia\n"),
    ]
    record = []
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as wheel:
        for name, data in files:
            wheel.writestr(name, data)
            digest = base64.urlsafe_b64encode(hashlib.sha256(data).digest()).rstrip(b"=")
            record.append(f"{name},sha256={digest.decode()},{len(data)}")
        record.append(f"{info}/RECORD,,")
        wheel.writestr(f"{info}/RECORD", "\n".join(record) + "\n")


# ---- PEP 517 -------------------------------------------------------------------------------
def get_requires_for_build_wheel(config_settings=None):
    return []


def build_wheel(wheel_directory, config_settings=None, metadata_directory=None):
    version, tag = _version(), _tag()
    kept = _setting(config_settings, "build-dir", "PLOTVIA_BUILD_DIR")
    build_dir = pathlib.Path(kept).resolve() if kept else pathlib.Path(
        tempfile.mkdtemp(prefix="plotvia-build-"))
    try:
        extension = _build_extension(build_dir)
        files = [(f"plotvia/{source.name}", source.read_bytes())
                 for source in sorted(PACKAGE.glob("*.py"))]
        files.append((f"plotvia/{extension.name}", extension.read_bytes()))
        name = f"plotvia-{version}-{tag}.whl"
        _write_wheel(pathlib.Path(wheel_directory) / name, files, version, tag)
        return name
    finally:
        if not kept:
            shutil.rmtree(build_dir, ignore_errors=True)
