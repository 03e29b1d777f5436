/*
 * Builds the trend by walking from the chart to its sub-objects, each wrapped in a DispatchDriver
 * of its own. Every step returns a status, and the first failure ends the sequence and is handed
 * back. The samples go in last, once colour, markers, time range and autoscaling are set.
 */
#include "TrendByName.h"

#include "DispatchDriver.h"

namespace {

// Sets the time range of the object's TimeScale.
HRESULT SetTimeRange(DispatchDriver& owner, DATE from, DATE to) {
    IDispatch* scale = nullptr;
    HRESULT hr = owner.GetObject(u"TimeScale", &scale);
    if (FAILED(hr))
        return hr;
    DispatchDriver timeScale(scale);
    // The driver has taken its own reference, so the one from GetObject is given up here and
    // timeScale alone keeps the object alive.
    scale->Release();
    return timeScale.Call(u"SetTimeRange", {DispatchDriver::Date(from), DispatchDriver::Date(to)});
}

// A dense trend reads best as a plain line: trend.Markers.IsVisible = False.
HRESULT HideMarkers(DispatchDriver& trend) {
    IDispatch* object = nullptr;
    HRESULT hr = trend.GetObject(u"Markers", &object);
    if (FAILED(hr))
        return hr;
    DispatchDriver markers(object);
    object->Release();
    return markers.Put(u"IsVisible", DispatchDriver::Boolean(false));
}

} // namespace

HRESULT ShowTrendByName(IDispatch* chartObject, IDispatch* samples, DATE from, DATE to,
                        LONG color) {
    DispatchDriver chart(chartObject);
    IDispatch* trendsObject = nullptr;
    HRESULT hr = SetTimeRange(chart, from, to);
    if (FAILED(hr) || FAILED(hr = chart.GetObject(u"Trends", &trendsObject)))
        return hr;
    DispatchDriver trends(trendsObject);
    trendsObject->Release();
    IDispatch* trendObject = nullptr;
    if (FAILED(hr = trends.GetObject(u"Add", &trendObject)))
        return hr;
    DispatchDriver trend(trendObject);
    trendObject->Release();
    // Each && runs the next step only if the last succeeded, so hr keeps the status of the step
    // that failed.
    if (SUCCEEDED(hr = trend.Put(u"ForeColor", DispatchDriver::Integer(color))) &&
        SUCCEEDED(hr = HideMarkers(trend)) && SUCCEEDED(hr = SetTimeRange(trend, from, to)) &&
        SUCCEEDED(hr = trend.Call(u"Autoscale", {DispatchDriver::Boolean(true)})))
        hr = trend.Call(u"InitFromSamples", {DispatchDriver::Object(samples)});
    return hr;
}
