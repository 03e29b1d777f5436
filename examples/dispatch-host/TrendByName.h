// A chart of one trend, set up purely by member names through IDispatch, as a script does:
//     chart.TimeScale.SetTimeRange from, to
//     set trend = chart.Trends.Add()
//     trend.ForeColor = color
//     trend.Markers.IsVisible = False
//     trend.TimeScale.SetTimeRange from, to
//     trend.Autoscale True
//     trend.InitFromSamples samples
#pragma once

#include <plotvia/IDispatch.h>

// The first failing status, or S_OK.
HRESULT ShowTrendByName(IDispatch* chart, IDispatch* samples, DATE from, DATE to, LONG color);
