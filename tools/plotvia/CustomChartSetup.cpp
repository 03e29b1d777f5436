/*
 * Turns datasets already read into one custom chart. Fill works out round ranges over all points
 * first, sets the plot type and the grid divisions, has AddDataset make each dataset with those
 * same ranges, and last picks the dataset whose x axis is labelled. The chart calls are chained so
 * that the first failing status ends the work and is returned. LegendEntries touches no chart: it
 * pairs the names with the palette colours that AddDataset gives to the same indices.
 */
#include "tools/plotvia/CustomChartSetup.h"

#include "look/RoundRange.h"
#include "look/TagPalette.h"
#include "platform/sys/WideText.h"
#include "plotvia/OleAuto.h"
#include "plotvia/PlotviaPtr.h"

#include <algorithm>
#include <cfloat>

namespace {

// The axes take as many grid divisions as make the narrowest round range in this span.
constexpr int kFewestSteps = 5;
constexpr int kMostSteps = 10;

VARIANT Number(double value) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_R8;
    v.dblVal = value;
    return v;
}

// A variant holding a new array of the values as doubles; VariantClear frees it.
VARIANT DoubleArray(const std::vector<double>& values) {
    VARIANT v;
    VariantInit(&v);
    SAFEARRAY* array = SafeArrayCreateVector(VT_R8, 0, static_cast<ULONG>(values.size()));
    // Without an array the result stays VT_EMPTY, which VariantClear accepts like any other
    // variant.
    if (array == nullptr)
        return v;
    void* data = nullptr;
    if (SUCCEEDED(SafeArrayAccessData(array, &data))) {
        std::copy(values.begin(), values.end(), static_cast<double*>(data));
        SafeArrayUnaccessData(array);
    }
    // The type is set only once the array exists, since VT_ARRAY tells VariantClear to destroy
    // what parray points to.
    v.vt = VT_ARRAY | VT_R8;
    v.parray = array;
    return v;
}

// An error variant with DISP_E_PARAMNOTFOUND is how automation callers say that an optional
// argument was left out.
VARIANT NoStatus() {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_ERROR;
    v.scode = DISP_E_PARAMNOTFOUND;
    return v;
}

// The smallest and largest x (or y) of all the datasets.
void Extent(const std::vector<DatasetFile::Dataset>& datasets, bool x, double& low, double& high) {
    // The bounds start inverted so that the first value replaces both. The upper one is -DBL_MAX,
    // not DBL_MIN, which is the smallest positive double and would hide a set of only negative
    // values.
    low = DBL_MAX;
    high = -DBL_MAX;
    for (const DatasetFile::Dataset& d : datasets)
        for (double v : x ? d.x : d.y) {
            low = std::min(low, v);
            high = std::max(high, v);
        }
}

} // namespace

// Every dataset shares the x range of all their points, so that one x axis serves them all, and
// unless --axes per-tag also one y range, shown once.
HRESULT CustomChartSetup::Fill(IKvPlotvia* chart,
                               const std::vector<DatasetFile::Dataset>& datasets) const {
    PlotviaPtr<IKvDatasets> collection;
    PlotviaPtr<IKvTrendGrid> grid;
    Ranges ranges;
    // Any mode but PerTag shares one y range.
    ranges.shared = m_options.axes != ValueAxisPlan::Mode::PerTag;
    double low = 0, high = 0;
    Extent(datasets, true, low, high);
    const int xSteps = BestRoundRange(low, high, kFewestSteps, kMostSteps, ranges.x0, ranges.x1);
    Extent(datasets, false, low, high);
    const int ySteps = BestRoundRange(low, high, kFewestSteps, kMostSteps, ranges.y0, ranges.y1);
    HRESULT hr = chart->put_PlotType(kvcCustomChart);
    // The y divisions are set only for a shared range; with an axis per tag each dataset scales
    // itself and ySteps fits none of them.
    if (FAILED(hr) || FAILED(hr = chart->get_Datasets(collection.Out())) ||
        FAILED(hr = chart->get_Grid(grid.Out())) || FAILED(hr = grid->put_DivisionsX(xSteps)) ||
        (ranges.shared && FAILED(hr = grid->put_DivisionsY(ySteps))))
        return hr;
    for (size_t i = 0; SUCCEEDED(hr) && i < datasets.size(); ++i)
        hr = AddDataset(collection.Get(), datasets[i], i, ranges);
    // Handle 1 is the one AddDataset gives to index 0, so this has to come after the loop has
    // added it.
    if (SUCCEEDED(hr))
        hr = collection->SetMasterDatasetHandle(1); // the first dataset labels x
    return hr;
}

HRESULT CustomChartSetup::AddDataset(IKvDatasets* datasets, const DatasetFile::Dataset& data,
                                     size_t index, const Ranges& ranges) const {
    PlotviaPtr<IKvDataset> dataset;
    PlotviaPtr<IKvTrendMarkers> markers;
    PlotviaPtr<IKvChartScale> xScale, yScale;
    // Handles count from 1 while the datasets count from 0: index 0 becomes handle 1, index 2
    // handle 3.
    HRESULT hr = datasets->Add(static_cast<LONG>(index + 1), dataset.Out());
    if (FAILED(hr) || FAILED(hr = dataset->put_ForeColor(TagPalette::Color(index))) ||
        FAILED(hr = dataset->put_LineStyle(TagPalette::LineStyle(index))) ||
        FAILED(hr = dataset->put_LineWidth(m_options.lineWidth)) ||
        FAILED(hr = dataset->put_Stepped(m_options.stepped ? VARIANT_TRUE : VARIANT_FALSE)) ||
        FAILED(hr = dataset->get_Markers(markers.Out())) ||
        FAILED(hr = markers->put_Style(m_options.markerStyle)) ||
        FAILED(hr = markers->put_IsVisible(m_options.markerStyle != 0 ? VARIANT_TRUE
                                                                      : VARIANT_FALSE)) ||
        FAILED(hr = dataset->get_XScale(xScale.Out())) ||
        FAILED(hr = xScale->SetRange(Number(ranges.x0), Number(ranges.x1))) ||
        FAILED(hr = dataset->get_YScale(yScale.Out())))
        return hr;
    if (ranges.shared) {
        // One y axis: the first dataset's.
        hr = yScale->SetRange(Number(ranges.y0), Number(ranges.y1));
        // Later datasets get the same range but a hidden axis, so their lines still match the one
        // axis shown.
        if (SUCCEEDED(hr) && index > 0)
            hr = yScale->put_IsVisible(VARIANT_FALSE);
    } else {
        hr = dataset->AutoscaleY(VARIANT_TRUE);
    }
    // The label and the arrays below are made whatever hr is, so that one path frees them after
    // success and failure alike.
    BSTR label = SysAllocStringU16(WideFromUtf8(data.name + ": "));
    if (SUCCEEDED(hr))
        hr = dataset->put_ScooterBubbleLabel(label);
    SysFreeString(label);
    VARIANT x = DoubleArray(data.x), y = DoubleArray(data.y);
    if (SUCCEEDED(hr))
        hr = dataset->InitFromArrays(x, y, NoStatus());
    VariantClear(&x);
    VariantClear(&y);
    return hr;
}

std::vector<ChartLabels::Entry>
CustomChartSetup::LegendEntries(const std::vector<DatasetFile::Dataset>& datasets) const {
    std::vector<ChartLabels::Entry> entries;
    // An explicit legend option wins either way; left unset, two datasets get a legend and a
    // single one does not.
    if (!m_options.legend.value_or(datasets.size() > 1))
        return entries;
    for (size_t i = 0; i < datasets.size(); ++i)
        entries.push_back({datasets[i].name, 0, TagPalette::Color(i)});
    return entries;
}
