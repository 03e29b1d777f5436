/*
 * Builds a day of synthetic samples, 1441 points since both midnights are included, and writes the
 * chart as a picture; a library error is printed and gives exit status 1.
 */
#include <plotvia/Chart.h>

#include <cmath>
#include <cstdio>
#include <vector>

int main() try {
    std::vector<double> times, values; // a day from 2026-03-02 00:00 UTC, a sample a minute
    for (int minute = 0; minute <= 24 * 60; ++minute) {
        times.push_back(1772409600.0 + 60.0 * minute);
        values.push_back(50.0 + 20.0 * std::sin(minute / 180.0));
    }
    plotvia::Chart chart(800, 600);
    chart.addTrend(times, values, {.name = "TI101", .unit = "degC"});
    chart.savePng("chart.png");
} catch (const plotvia::Error& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return 1;
}
