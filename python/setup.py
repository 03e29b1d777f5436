"""Builds the extension plotvia._plotvia with the project's CMake (the whole tree above this
folder) for the interpreter that runs this script, and puts it into the package.

    python3 -m pip install --no-build-isolation .      (from this folder)

Nothing is downloaded: CMake, the compiler, pybind11 and numpy come from the system (Debian:
scripts/setup-deps.sh installs them). CMAKE_BUILD_PARALLEL_LEVEL sets the build's jobs (8 at
most by default)."""

import os
import pathlib
import shutil
import subprocess
import sys

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

SOURCE = pathlib.Path(__file__).resolve().parent.parent


class CMakeExtension(Extension):
    def __init__(self, name):
        super().__init__(name, sources=[])


class CMakeBuild(build_ext):
    def build_extension(self, ext):
        build = pathlib.Path(self.build_temp).resolve() / "cmake"
        build.mkdir(parents=True, exist_ok=True)
        subprocess.run(["cmake", "-S", str(SOURCE), "-B", str(build),
                        "-DCMAKE_BUILD_TYPE=Release",
                        f"-DPLOTVIA_PYTHON_EXECUTABLE={sys.executable}",
                        "-DPLOTVIA_PYTHON=ON", "-DPLOTVIA_TESTS=OFF", "-DPLOTVIA_BENCH=OFF"],
                       check=True)
        jobs = os.environ.get("CMAKE_BUILD_PARALLEL_LEVEL", str(min(os.cpu_count() or 1, 8)))
        subprocess.run(["cmake", "--build", str(build), "--target", "_plotvia", "-j", jobs],
                       check=True)
        built = sorted((build / "python" / "plotvia").glob("_plotvia*.so"))
        if not built:
            raise RuntimeError(f"the build left no extension in {build / 'python' / 'plotvia'}")
        target = pathlib.Path(self.get_ext_fullpath(ext.name))
        target.parent.mkdir(parents=True, exist_ok=True)
        shutil.copyfile(built[0], target)


setup(ext_modules=[CMakeExtension("plotvia._plotvia")], cmdclass={"build_ext": CMakeBuild})
