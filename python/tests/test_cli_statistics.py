"""The figures `plotvia render --chart xy --stats` prints for a file with samples of bad
quality equal numpy's over the good samples alone: every figure leaves the same samples out."""

import os
import subprocess

import numpy as np


def _table(output):
    lines = output.splitlines()
    header = lines[0].split()
    return {cells[0]: dict(zip(header, cells)) for cells in (l.split() for l in lines[1:-1])}


def test_xy_statistics_take_the_good_samples_only(tmp_path):
    rng = np.random.default_rng(7)
    n = 1200
    x = 100 + 20 * np.sin(np.arange(n) / 30) + rng.normal(0, 3, n)
    y = 10.8 + 0.166 * x + rng.normal(0, 2, n)
    quality = np.where(np.arange(n) % 5 == 1, 0, -1)   # every fifth FI301 sample is bad
    y[quality == 0] += rng.normal(0, 25, (quality == 0).sum())
    x_quality = np.where(np.arange(n) % 97 == 3, 0, -1)  # and a few of the master's
    data = tmp_path / "xy.csv"
    with open(data, "w") as f:
        f.write("time,TI101,TI101.quality,FI301,FI301.quality\n")
        for i in range(n):
            f.write(f"2026-03-02T{i // 3600:02d}:{i // 60 % 60:02d}:{i % 60:02d},"
                    f"{x[i]:.6f},{x_quality[i]},{y[i]:.6f},{quality[i]}\n")
    run = subprocess.run([os.environ["PLOTVIA_CLI"], "render", str(data), "-o",
                          str(tmp_path / "xy.png"), "--chart", "xy", "--master", "TI101",
                          "--regression", "linear", "--stats"],
                         capture_output=True, text=True, check=True)
    rows = _table(run.stdout)
    good = (quality == -1) & (x_quality == -1)
    b, a = np.polyfit(x[good], y[good], 1)
    r = np.corrcoef(x[good], y[good])[0, 1]
    fi = rows["FI301"]
    assert int(fi["pairs"]) == good.sum()
    assert int(fi["unpaired"]) == n - good.sum()
    assert int(fi["bad"]) == (quality == 0).sum()
    for key, expected in (("A", a), ("B", b), ("r", r),
                          ("mean", y[quality == -1].mean()),
                          ("std.dev.", y[quality == -1].std(ddof=1))):
        assert abs(float(fi[key]) - expected) <= 1e-5 * abs(expected), key
    master = rows["TI101"]
    assert int(master["pairs"]) == (x_quality == -1).sum()
    assert abs(float(master["mean"]) - x[x_quality == -1].mean()) <= 1e-5 * x.mean()
