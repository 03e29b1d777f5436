#!/usr/bin/env python3
"""Checks that every picture README.md shows (docs/NAME.png) is what the code block before it
draws, run as printed from the repository's root; with --write, stores what they draw instead.

    scripts/readme-pictures.py [--write] BUILD_DIR

A block of `plotvia render ... -o OUT` commands runs with BUILD_DIR's plotvia and gives OUT; a
block that runs one of scripts/ runs the `plotvia render` commands of that script; the C++ block
is examples/host (built as BUILD_DIR/examples/host/plotvia-host) and the Python block runs with
BUILD_DIR's module; both write chart.png. Every command runs in a fresh directory that sees the
repository's examples/, in UTC with the default look."""

import os
import pathlib
import re
import shlex
import shutil
import subprocess
import sys
import tempfile

ROOT = pathlib.Path(__file__).resolve().parent.parent


def pictures(readme):
    """(picture, fence language, block text) for every docs/ picture, with the block before it."""
    blocks = [(m.end(), m.group(1), m.group(2))
              for m in re.finditer(r"^```([^\n]*)\n(.*?)^```", readme, re.S | re.M)]
    for m in re.finditer(r"!\[[^\]]*\]\((docs/[^)]+\.png)\)", readme):
        before = [b for b in blocks if b[0] < m.start()]
        if not before:
            sys.exit(f"README.md: {m.group(1)} has no code block before it")
        yield m.group(1), before[-1][1], before[-1][2]


def render_commands(text):
    """The `plotvia render` command lines of a shell text, continuation lines joined."""
    for line in text.replace("\\\n", " ").splitlines():
        words = shlex.split(line, comments=True)
        if len(words) > 1 and words[0].endswith("plotvia") and words[1] == "render":
            yield words[1:]


def commands(language, block, build):
    """The commands that draw a block's picture, and the file they draw it into."""
    plotvia = str(build / "tools/plotvia/plotvia")
    if language == "cpp":
        return [[str(build / "examples/host/plotvia-host")]], "chart.png"
    if language == "python":
        return [[sys.executable, "-c", block]], "chart.png"
    script = re.fullmatch(r"\s*\./(scripts/[\w.-]+)\s*", block)
    text = (ROOT / script.group(1)).read_text() if script else block
    found = [[plotvia] + words for words in render_commands(text)]
    if not found:
        sys.exit(f"README.md: no command draws the picture after:\n{block}")
    out = found[-1][found[-1].index("-o") + 1]
    return found, out


def draw(language, block, build, work):
    run, out = commands(language, block, build)
    (work / "examples").symlink_to(ROOT / "examples")
    (work / "out").mkdir()
    env = dict(os.environ, TZ="UTC", PLOTVIA_REGISTRY="memory", PLOTVIA_BACKEND="headless",
               PYTHONPATH=str(build / "python"), PYTHONDONTWRITEBYTECODE="1")
    for command in run:
        done = subprocess.run(command, cwd=work, env=env, capture_output=True, text=True,
                              timeout=300)
        if done.returncode != 0:
            sys.exit(f"{shlex.join(command[:8])} ...: exit {done.returncode}\n{done.stderr}")
    return work / out


def main():
    args = sys.argv[1:]
    write = "--write" in args
    args = [a for a in args if a != "--write"]
    if len(args) != 1:
        sys.exit(__doc__)
    build = pathlib.Path(args[0]).resolve()
    readme = (ROOT / "README.md").read_text(encoding="utf-8")
    stale = []
    for picture, language, block in pictures(readme):
        with tempfile.TemporaryDirectory(prefix="plotvia-readme-") as work:
            drawn = draw(language, block, build, pathlib.Path(work))
            stored = ROOT / picture
            if write:
                shutil.copyfile(drawn, stored)
                print(f"wrote {picture}")
            elif not stored.exists() or drawn.read_bytes() != stored.read_bytes():
                stale.append(picture)
                shutil.copyfile(drawn, build / pathlib.Path(picture).name)
                print(f"{picture} is not what its README block draws; it drew "
                      f"{build / pathlib.Path(picture).name}", file=sys.stderr)
            else:
                print(f"{picture}: as drawn")
    if stale:
        sys.exit(f"stale README pictures: {', '.join(stale)} "
                 f"(scripts/readme-pictures.py --write {args[0]} renews them)")


if __name__ == "__main__":
    main()
