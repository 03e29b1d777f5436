#!/usr/bin/python3
"""Reference figures for the noisy-data case of FitRegressionTest.cpp, from numpy's least squares.

The data are the test's own: x = -4 + 0.35 i, y = 1 + 0.6 x + 0.8 sin(1.7 i) for i = 0..39, so
some pairs have x <= 0 and some y <= 0. Each model is fitted where it is a straight line (or, for
the quadratic, a parabola) in its own coordinates, on the pairs it can use; r2 is 1 - SSE/SST in
y over those pairs and r is the correlation of all pairs. Run it and paste the table into the test.
"""
import numpy as np

i = np.arange(40, dtype=float)
x = -4.0 + 0.35 * i
y = 1.0 + 0.6 * x + 0.8 * np.sin(1.7 * i)
r = np.corrcoef(x, y)[0, 1]


def r2(mask, model):
    yy = y[mask]
    return 1.0 - np.sum((yy - model(x[mask])) ** 2) / np.sum((yy - yy.mean()) ** 2)


rows = []
all_ = np.ones_like(x, dtype=bool)
b, a = np.polyfit(x, y, 1)
rows.append(("linear", a, b, 0.0, r2(all_, lambda v: b * v + a), all_.sum()))
c, b2, a2 = np.polyfit(x, y, 2)
rows.append(("quadratic", a2, b2, c, r2(all_, lambda v: c * v * v + b2 * v + a2), all_.sum()))
m = x != 0
b, a = np.polyfit(1 / x[m], y[m], 1)
rows.append(("inverse", a, b, 0.0, r2(m, lambda v: b / v + a), m.sum()))
m = x > 0
b3, a3 = np.polyfit(np.log(x[m]), y[m], 1)
rows.append(("logarithmic", a3, b3, 0.0, r2(m, lambda v: b3 * np.log(v) + a3), m.sum()))
m = y > 0
s, t = np.polyfit(x[m], np.log(y[m]), 1)
A, B = np.exp(t), np.exp(s)
rows.append(("exponential", A, B, 0.0, r2(m, lambda v: A * B ** v), m.sum()))
m = (x > 0) & (y > 0)
s, t = np.polyfit(np.log(x[m]), np.log(y[m]), 1)
A4, B4 = np.exp(t), s
rows.append(("power", A4, B4, 0.0, r2(m, lambda v: A4 * v ** B4), m.sum()))

print(f"r = {r!r}")
for name, a, b, c, q, n in rows:
    print(f'{{"{name}", {a!r}, {b!r}, {c!r}, {q!r}, {n}}},')
