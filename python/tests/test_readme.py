"""The README's Python example runs as it stands and draws its chart."""

import os
import re
import subprocess
import sys

from conftest import SOURCE_DIR


def readme_example():
    text = (SOURCE_DIR / "README.md").read_text(encoding="utf-8")
    section = text[text.index("## Python"):]
    return re.search(r"```python\n(.*?)```", section, re.S).group(1)


def test_the_readme_example_draws_its_chart(tmp_path, testing):
    code = readme_example()
    assert len(code.strip().splitlines()) <= 12
    (tmp_path / "examples").symlink_to(SOURCE_DIR / "examples")  # run as from the root
    done = subprocess.run([sys.executable, "-c", code], cwd=tmp_path, capture_output=True,
                          text=True, timeout=120, env=dict(os.environ, TZ="UTC"))
    assert done.returncode == 0, done.stderr
    picture = testing.read_png(str(tmp_path / "chart.png"))
    assert picture.shape == (400, 800, 4)
    colours = {tuple(p) for p in picture[::7, ::7, :3].reshape(-1, 3)}
    for line in ((0, 114, 178), (213, 94, 0), (0, 158, 115)):  # the three trends' colours
        assert line in colours
    assert (os.stat(tmp_path / "chart.png").st_mode & 0o777) == 0o666 & ~current_umask()


def current_umask():
    mask = os.umask(0)
    os.umask(mask)
    return mask
