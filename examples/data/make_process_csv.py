#!/usr/bin/env python3
"""Writes process.csv: one day of process data at 1-second resolution.

Tags: TI101 reactor temperature (degC), TI102 cooling water return (degC), PI201 reactor pressure
(bar), FI301 feed flow (m3/h) and ZV401 valve position (%, moved in steps). A few stretches have
no usable value: their cells are left empty. One stretch of FI301 keeps its values but is marked
bad in the column FI301.quality (0; an empty quality cell is good), as a historian exports a
failed transmitter. The line under the header names each tag's unit. The output is the same on
every run (fixed seed).

usage: make_process_csv.py [OUTPUT]   (default: process.csv next to this script)
"""
import math
import os
import random
import sys
from datetime import datetime, timedelta

START = datetime(2026, 3, 2, 0, 0, 0)
SECONDS = 24 * 3600
TAGS = ["TI101", "TI102", "PI201", "FI301", "ZV401"]
UNITS = {"TI101": "degC", "TI102": "degC", "PI201": "bar", "FI301": "m3/h", "ZV401": "%"}

# (tag, first second, length in seconds) of the stretches without a usable value.
BAD = [
    ("TI101", 5 * 3600 + 1200, 240),
    ("TI102", 9 * 3600, 900),
    ("TI102", 17 * 3600 + 300, 120),
    ("PI201", 13 * 3600 + 1800, 600),
    ("FI301", 3 * 3600, 60),
    ("ZV401", 15 * 3600, 300),
]

# (tag, first second, length in seconds) of the stretches of bad quality: values kept.
BAD_QUALITY = [("FI301", 20 * 3600 + 600, 1500)]
QUALITY_TAGS = [tag for tag, _, _ in BAD_QUALITY]

# Valve moves: (second, new position in %).
VALVE = [(0, 40), (2 * 3600, 55), (4 * 3600 + 1800, 70), (8 * 3600, 60), (11 * 3600, 85),
         (14 * 3600 + 900, 75), (16 * 3600, 50), (19 * 3600, 35), (22 * 3600 + 1800, 45)]


def mask_of(stretches):
    mask = {tag: bytearray(SECONDS) for tag in TAGS}
    for tag, first, length in stretches:
        for t in range(first, min(first + length, SECONDS)):
            mask[tag][t] = 1
    return mask


def columns():
    """The header's columns after the time: each tag, followed by its quality column if any."""
    out = []
    for tag in TAGS:
        out.append(tag)
        if tag in QUALITY_TAGS:
            out.append(tag + ".quality")
    return out


def valve_at(t, state):
    while state[0] + 1 < len(VALVE) and VALVE[state[0] + 1][0] <= t:
        state[0] += 1
    return VALVE[state[0]][1]


def rows():
    rnd = random.Random(20260302)
    mask = mask_of(BAD)
    bad_quality = mask_of(BAD_QUALITY)
    valve_state = [0]
    feed = 42.0  # first-order lag of the feed flow toward the valve position
    temp = 180.0
    for t in range(SECONDS):
        day = 2 * math.pi * t / SECONDS
        valve = valve_at(t, valve_state)
        feed += (valve * 0.8 - feed) / 300.0 + rnd.gauss(0, 0.02)
        temp += (175.0 + 0.12 * feed + 4.0 * math.sin(day - 1.0) - temp) / 600.0
        values = {
            "TI101": "%.1f" % (temp + rnd.gauss(0, 0.05)),
            "TI102": "%.1f" % (31.0 + 0.08 * feed + 3.0 * math.sin(day) + rnd.gauss(0, 0.04)),
            "PI201": "%.2f" % (12.0 + 0.015 * (temp - 180.0) * 4 + 0.2 * math.sin(day * 24)
                               + rnd.gauss(0, 0.006)),
            "FI301": "%.1f" % (feed + rnd.gauss(0, 0.12)),
            "ZV401": "%d" % valve,
        }
        stamp = (START + timedelta(seconds=t)).strftime("%Y-%m-%dT%H:%M:%S")
        cells = []
        for tag in TAGS:
            cells.append("" if mask[tag][t] else values[tag])
            if tag in QUALITY_TAGS:
                cells.append("0" if bad_quality[tag][t] else "")
        yield stamp + "," + ",".join(cells) + "\n"


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "process.csv")
    with open(out, "w", newline="\n") as f:
        f.write("time," + ",".join(columns()) + "\n")
        f.write("unit," + ",".join(UNITS.get(c, "") for c in columns()) + "\n")
        f.writelines(rows())


if __name__ == "__main__":
    main()
