#!/usr/bin/env python3
"""Speed of SampleSource.from_numpy: 10^6 and 10^7 samples from numpy arrays (target: 10^7 in
under 100 ms), for datetime64[ns] and float-second times, with and without qualities, and the
same samples drawn as a trend by Chart.add_trend, from the arrays to the picture (target: 10^7
in under 300 ms). The exit status is 1 when a target is missed.

usage: PYTHONPATH=build/python /usr/bin/python3 bench/python/from_numpy_bench.py [--repeat N]
"""
import argparse
import statistics
import sys
import time

import numpy as np

import plotvia

TARGET_MS = 100.0
CHART_TARGET_MS = 300.0


def columns(n):
    start = np.datetime64("2026-03-02T00:00:00", "ns")
    times = start + np.arange(n, dtype=np.int64) * np.int64(1_000_000_000)
    rng = np.random.default_rng(42)
    values = np.sin(np.arange(n) * 2 * np.pi / 3600.0) + rng.normal(0.0, 0.05, n)
    values[9999::10000] = np.nan
    quality = np.where(np.isnan(values), 0, -1).astype(np.int32)
    return times, values, quality


def best_ms(work, repeat):
    runs = []
    for _ in range(repeat):
        began = time.perf_counter()
        result = work()
        runs.append((time.perf_counter() - began) * 1000.0)
        del result
    return min(runs), statistics.median(runs)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--repeat", type=int, default=5)
    repeat = parser.parse_args().repeat
    failed = False
    for n in (10**6, 10**7):
        times, values, quality = columns(n)
        seconds = (times - np.datetime64(0, "s")) / np.timedelta64(1, "s")
        cases = [
            ("datetime64[ns]", lambda: plotvia.SampleSource.from_numpy(times, values)),
            ("datetime64[ns] + quality",
             lambda: plotvia.SampleSource.from_numpy(times, values, quality)),
            ("float seconds", lambda: plotvia.SampleSource.from_numpy(seconds, values)),
        ]
        for name, work in cases:
            best, median = best_ms(work, repeat)
            verdict = ""
            if n == 10**7:
                ok = best < TARGET_MS
                failed = failed or not ok
                verdict = "  ok" if ok else f"  SLOWER than {TARGET_MS:.0f} ms"
            print(f"from_numpy {n:>10,} {name:<26} best {best:7.1f} ms  median {median:7.1f} ms"
                  f"{verdict}")

        def draw():
            chart = plotvia.Chart(800, 600)
            chart.add_trend(times, values)
            chart.to_numpy()
            chart.close()

        best, median = best_ms(draw, max(1, repeat // 2))
        verdict = ""
        if n == 10**7:
            ok = best < CHART_TARGET_MS
            failed = failed or not ok
            verdict = "  ok" if ok else f"  SLOWER than {CHART_TARGET_MS:.0f} ms"
        print(f"chart      {n:>10,} {'add_trend + picture':<26} best {best:7.1f} ms  median "
              f"{median:7.1f} ms{verdict}")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
