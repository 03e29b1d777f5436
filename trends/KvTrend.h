// One measured tag on the chart. It keeps the host's sample source and a copy of its samples,
// takes samples the source adds at its end without reading the others again (told by the source
// or asked by the host, IKvTrendLive),
// its appearance (colour, line, markers, stepped, visibility), its own value and time scales, and
// the plot objects that show it: a time plot on a standard chart, an XY plot on an XY chart and
// its histogram bars on a histogram chart. Model only: after a change it asks the
// chart to refresh its axes; the plot object turns the samples into retained primitives.
#pragma once

#include "platform/ole/CCmdTarget.h"
#include "platform/ole/CInterfacePart.h"
#include "plots/KvDatasetDrawObj.h"
#include "plots/KvTrendDrawObj.h"
#include "plotvia/IKvChartScaleEvents.h"
#include "plotvia/IKvHistogramEvents.h"
#include "plotvia/IKvSampleSource.h"
#include "plotvia/IKvSampleSourceEvents.h"
#include "plotvia/IKvTrend.h"
#include "plotvia/IKvTrendLive.h"
#include "render/KvGraphic.h"
#include "trends/FitRegression.h"
#include "trends/KvSampleCopy.h"
#include "trends/KvTrendZoomInfo.h"

#include <string>
#include <vector>

class KvBars;
class KvChartServices;
class KvHistogram;
class KvTrends;
class KvScale;
class KvTimeScale;
class KvTrendStats;

inline constexpr CLSID CLSID_KvTrend = {
    0xA08916E9, 0x6A3C, 0x4FD5, {0x82, 0x58, 0x45, 0x27, 0xAD, 0x4A, 0xB9, 0x0C}};

class KvTrend : public CCmdTarget {
public:
    // ---- construction: one reference, the creator's -----------------------------------------
    KvTrend();
    ~KvTrend() override;

    // The automation interface (also the object's IDispatch), without an added reference.
    IKvTrend* GetTrendInterface() { return &m_xTrend; }
    static KvTrend* FromInterface(IKvTrend* trend);

    // ---- operations for the chart and the collection ------------------------------------------
    // Moves the plot objects from the old chart's plot layers to the new chart's.
    void SetChart(KvChartServices* chart);
    KvChartServices* GetChart() const { return m_chart; }
    // The collection the trend belongs to (which names the master), or null.
    void SetCollection(KvTrends* collection) { m_collection = collection; }
    KvTrends* GetCollection() const { return m_collection; }
    bool IsMaster() const;
    void SetPlotBackColor(COLORREF color);
    // The Autoscale method: computes the autoscale range and, when on, applies it.
    void ApplyAutoscale(bool on);
    // True when the trend, its information and its value scale are all visible.
    bool ShowsValueAxis() const;
    LONG GetHandle() const { return m_handle; }
    // Reads the per-user XY option again (when the trend becomes part of an XY pairing).
    void ReadXYOption();
    void SetHandle(LONG handle) { m_handle = handle; }

    // ---- statistics and the XY chart (KvTrendXY.cpp) -------------------------------------------
    // Mean and sample standard deviation of the good values (valid, finite 16/32-bit integers
    // and floats); false, with both 0, when there are none.
    bool ComputeMeanAndDeviation();
    // Pairs the samples with the master's by equal time (after the offset of the two time
    // scales), fits the regression, hands the pairs to the XY plot and builds the curve.
    void BuildXYPairs();
    // Maps the regression curve into the XY plot for drawing.
    void UpdateRegressionLine();
    // The master's value range as the XY plot's x range.
    void SetXYRange(double minimum, double maximum);
    KvDatasetDrawObj& GetXYPlot() { return m_xyPlot; }
    bool HasStatistics() const { return m_statsValid; }
    double GetMean() const { return m_mean; }
    double GetStdDeviation() const { return m_stdDeviation; }
    // The histogram bars' extremes as their plot last found them (0 before any binning).
    double GetMinBinValue() const;
    double GetMaxBinValue() const;
    int GetRegressionType() const { return m_regressionType; }
    // Stored unchecked; the figures count as not computed until the next pairing.
    void SetRegressionType(int type);
    bool GetShowRegressionLine() const { return m_showRegressionLine; }
    void SetShowRegressionLine(bool show) { m_showRegressionLine = show; }
    bool IsRegressionValid() const { return m_regressionValid; }
    const KvRegressionResult& GetRegression() const { return m_regression; }
    const std::vector<double>& GetCurveX() const { return m_curveX; }
    const std::vector<double>& GetCurveY() const { return m_curveY; }
    const KvGraphic& GetRegressionLine() const { return m_regressionLine; }
    KvTrendStats* GetStatistics() const { return m_statistics; }

    // ---- the histogram (KvTrendHistogram.cpp) --------------------------------------------------
    // Counts the samples into the histogram's bins across the value scale (which autoscale
    // first sets from the mean and deviation) and shows the counts as the histogram bars.
    void RebuildHistogram();
    // The numeric start, stop and base of the histogram's scale.
    void GetHistogramScaleValues(double& start, double& stop, double& base) const;
    KvBars* GetHistogramBars() const { return m_histogramBars; }
    KvHistogram* GetHistogram() const { return m_histogram; }

    // ---- services for the value axis -------------------------------------------------------
    // The value as the tag's own display text; empty without a source, without samples or when
    // the source cannot format it.
    std::u16string FormatAxisValue(double value);
    // Widens the chart's left margin so that value labels of the given width fit.
    void FitValueLabelMargin(int labelWidth);

    // ---- sources that reduce their samples to the picture (IKvSampleView) -------------------
    // On a standard chart, tells the source the view of the time plot when it changed since the
    // source was last told (a zoom, a new size of the plot, markers shown or hidden), and reads
    // the samples again when the source says they changed. A plot that shows markers asks for
    // every sample of its range. forPrint: the view of a device finer than the screen (a print,
    // a document, an image at another resolution), every logical column of the plot.
    void RefreshView(bool forPrint = false);

    // ---- zoom and scooter services ------------------------------------------------------------
    // Saves the current ranges as the levels up to level (several equal ones when it jumps),
    // then sets the scales from rect, in the plot area's logical coordinates. A standard chart
    // sets the time range, and the value range unless keepValueRange; histogram and XY charts
    // set the value range only (the master's from the x edges). Nothing while not attached.
    void Zoom(int level, const RECT& rect, bool keepValueRange);
    // Goes back levels saved levels (all of them when there are fewer) and restores that one.
    void Unzoom(int levels);
    int GetZoomDepth() const { return m_zoomDepth; }
    // The trend's line of a scooter bubble at a time of its own time scale: the value there
    // ("***" without a valid one), after the bubble label. False while not attached.
    bool GetBubbleText(LONGLONG time, std::u16string& text, COLORREF& color);
    // The line for a logical x on a chart whose x is not time; text unchanged when there is none.
    void GetValueTextAtPixel(int x, std::u16string& text, COLORREF& color);
    // The logical x of the sample nearest to x, whose time is written to time; x unchanged (and
    // time left alone) off a standard chart, without a source or without samples.
    int SnapToSample(int x, LONGLONG& time);

    // ---- state the chart reads --------------------------------------------------------------
    COLORREF GetColor() const { return m_color; }
    bool IsTrendVisible() const { return m_isVisible != FALSE; }
    bool GetShowsInfo() const { return m_showsInfo != FALSE; }
    bool IsAutoscaleOn() const { return m_autoscale != FALSE; }
    bool IsStepped() const { return m_stepped != FALSE; }
    bool IsExtrapolating() const { return m_extrapolate != FALSE; }
    KvScale* GetValueScale() const { return m_valueScale; }
    KvTimeScale* GetTimeScale() const { return m_timeScale; }
    KvTrendDrawObj& GetTimePlot() { return m_timePlot; }
    IKvSampleSource* GetSource() const { return m_source; }
    const KvSampleCopy& GetSamples() const { return m_samples; }
    double GetDataMin() const { return m_dataMin; }
    double GetDataMax() const { return m_dataMax; }
    double GetAutoscaleMin() const { return m_autoscaleMin; }
    double GetAutoscaleMax() const { return m_autoscaleMax; }

    // ---- automation members (IKvTrend forwards here) ------------------------------------------
    HRESULT PutForeColor(OLE_COLOR color);
    HRESULT GetChartDispatch(IDispatch** chart);
    HRESULT PutLineStyle(LONG style);
    HRESULT PutLineWidth(LONG width);
    HRESULT PutUseColorScheme(VARIANT_BOOL use);
    HRESULT PutMarkerFrequency(LONG frequency);
    HRESULT GetMarkers(IKvTrendMarkers** markers);
    HRESULT GetBadDataMarkers(IKvTrendMarkers** markers);
    HRESULT PutStepped(VARIANT_BOOL stepped);
    HRESULT PutIsVisible(VARIANT_BOOL visible);
    HRESULT PutShowsInfo(VARIANT_BOOL shows);
    HRESULT InitFromSamples(IKvSampleSource* source);
    // Takes the samples the source holds beyond the copy: the plot goes on from its end, the data
    // range and autoscale follow, and the chart hears of the newest time. When the source holds
    // fewer, everything is read again. taken (optional): how many were taken.
    HRESULT AppendFromSource(LONG* taken);
    // The source tells the trend of its new samples.
    bool FollowsSource() const { return m_sourceCookie != 0; }
    HRESULT ClearData();
    HRESULT PutExtrapolate(VARIANT_BOOL extrapolate);
    HRESULT GetScooterBubbleLabel(BSTR* label);
    HRESULT PutScooterBubbleLabel(BSTR label);

    class XTrend : public CInterfacePart<KvTrend, IKvTrend> {
    public:
        using CInterfacePart::CInterfacePart;
        HRESULT get_ForeColor(OLE_COLOR* pVal) override;
        HRESULT put_ForeColor(OLE_COLOR newVal) override;
        HRESULT get_Handle(LONG* pVal) override;
        HRESULT get_Chart(IDispatch** pVal) override;
        HRESULT get_ValueScale(IKvChartScale** pVal) override;
        HRESULT get_TimeScale(IKvChartTimeScale** pVal) override;
        HRESULT get_Histogram(IDispatch** pVal) override;
        HRESULT get_LineStyle(LONG* pVal) override;
        HRESULT put_LineStyle(LONG newVal) override;
        HRESULT get_LineWidth(LONG* pVal) override;
        HRESULT put_LineWidth(LONG newVal) override;
        HRESULT get_ColorScheme(IDispatch** pVal) override;
        HRESULT get_UseColorScheme(VARIANT_BOOL* pVal) override;
        HRESULT put_UseColorScheme(VARIANT_BOOL newVal) override;
        HRESULT get_MarkerFrequency(LONG* pVal) override;
        HRESULT put_MarkerFrequency(LONG newVal) override;
        HRESULT get_Markers(IKvTrendMarkers** pVal) override;
        HRESULT get_BadDataMarkers(IKvTrendMarkers** pVal) override;
        HRESULT get_Stepped(VARIANT_BOOL* pVal) override;
        HRESULT put_Stepped(VARIANT_BOOL newVal) override;
        HRESULT get_IsSelected(VARIANT_BOOL* pVal) override;
        HRESULT put_IsSelected(VARIANT_BOOL newVal) override;
        HRESULT get_IsVisible(VARIANT_BOOL* pVal) override;
        HRESULT put_IsVisible(VARIANT_BOOL newVal) override;
        HRESULT get_ShowsInfo(VARIANT_BOOL* pVal) override;
        HRESULT put_ShowsInfo(VARIANT_BOOL newVal) override;
        HRESULT get_Statistics(IDispatch** pVal) override;
        HRESULT Autoscale(VARIANT_BOOL on) override;
        HRESULT InitFromSamples(IKvSampleSource* Samples) override;
        HRESULT ClearData() override;
        HRESULT ComputeAutoscaleRange(double valMin, double valMax, LONG nGridDivs,
                                      double* pPlotMin, double* pPlotMax) override;
        HRESULT get_Extrapolate(VARIANT_BOOL* pVal) override;
        HRESULT put_Extrapolate(VARIANT_BOOL newVal) override;
        HRESULT get_ScooterBubbleLabel(BSTR* pVal) override;
        HRESULT put_ScooterBubbleLabel(BSTR newVal) override;
    };

    // Sink connected to the trend's own time scale and value scale.
    class XChartScaleEvents : public CInterfacePart<KvTrend, IKvChartScaleEvents> {
    public:
        using CInterfacePart::CInterfacePart;
        HRESULT ValueChanged(IDispatch* Dispatch) override;
        HRESULT DisplayChanged(IDispatch* Dispatch) override;
    };

    class XTrendLive : public CInterfacePart<KvTrend, IKvTrendLive> {
    public:
        using CInterfacePart::CInterfacePart;
        HRESULT AppendFromSource(LONG* pTaken) override;
        HRESULT get_SampleCount(LONG* pCount) override;
        HRESULT get_FollowsSource(VARIANT_BOOL* pFollows) override;
    };

    // Sink connected to the source, when it tells its readers of changes.
    class XSourceEvents : public CInterfacePart<KvTrend, IKvSampleSourceEvents> {
    public:
        using CInterfacePart::CInterfacePart;
        HRESULT SamplesAppended(LONG First, LONG Count) override;
        HRESULT SamplesChanged() override;
    };

    // Sink connected to the histogram: its scale's range and base go to the histogram bars.
    class XHistogramEvents : public CInterfacePart<KvTrend, IKvHistogramEvents> {
    public:
        using CInterfacePart::CInterfacePart;
        HRESULT ScaleChanged() override;
        HRESULT BinCountChanged(LONG) override { return S_OK; } // used at the next binning
    };

private:
    void ZoomXY(int xFrom, int xTo, int yFrom, int yTo, bool keepValueRange);
    // Tells the collection, which keeps the list of trends that show a value axis.
    void AxisShownMayHaveChanged();
    void ConnectScales();
    void DisconnectScales();
    void ConnectSource();
    void DisconnectSource();
    // After new samples: the statistics and the chart's other plots follow them.
    void RefreshAfterAppend(long from);
    // The autoscale range of the data range; applied when autoscale is on and it moved.
    void FollowDataRange();
    // Tells the chart the time of the newest sample (for following).
    void TellNewest();
    HRESULT CopySamples(IKvSampleSource* source);
    void ReleaseSamples();
    // Tells the source the view when it has changed since the last time; true when the source
    // answers that its samples changed. forget: tell it in any case (a new source); forPrint as
    // for RefreshView.
    bool OfferView(bool forget, bool forPrint = false);
    void OnValueScaleChanged();
    int AutoscaleDivisions() const;
    std::u16string FormatSample(const tagSampleStruct& sample);
    bool ReadExtrapolated(const tagSampleStruct& sample, std::u16string& text);
    void ClearRegressionLine();

    KvTrendDrawObj m_timePlot;
    KvDatasetDrawObj m_xyPlot;
    KvStdDrawObject* m_layeredPlot = nullptr; // the one of the two in the chart's plot layers
    KvSampleCopy m_samples;
    // The view the source was last told (OfferView).
    bool m_viewOffered = false;
    LONGLONG m_viewFrom = 0;
    LONGLONG m_viewTo = 0;
    std::vector<LONGLONG> m_viewColumns;
    bool m_statsValid = false;
    double m_mean = 0.0;
    double m_stdDeviation = 0.0;
    int m_regressionType = 0;
    bool m_regressionValid = false;
    bool m_showRegressionLine = true;
    KvRegressionResult m_regression;
    LONG m_handle = 0;
    BOOL m_isSelected = FALSE;
    COLORREF m_color = 0x2000000;
    LONG m_lineStyle = 0;
    LONG m_lineWidth = 0;
    LONG m_markerFrequency = 0;
    BOOL m_extrapolate = FALSE;
    BOOL m_xyExcludeInvalid = FALSE;
    BOOL m_stepped = FALSE;
    BOOL m_useColorScheme = FALSE;
    BOOL m_showsInfo = TRUE;
    BOOL m_isVisible = TRUE;
    BOOL m_autoscale = FALSE;
    KvTimeScale* m_timeScale = nullptr;
    KvScale* m_valueScale = nullptr;
    IKvSampleSource* m_source = nullptr;
    KvChartServices* m_chart = nullptr;
    KvTrends* m_collection = nullptr;
    KvTrendStats* m_statistics = nullptr;
    KvBars* m_histogramBars = nullptr;
    KvHistogram* m_histogram = nullptr;
    DWORD m_timeScaleCookie = 0;
    DWORD m_valueScaleCookie = 0;
    DWORD m_histogramCookie = 0;
    DWORD m_sourceCookie = 0; // connection to the source's IKvSampleSourceEvents
    bool m_appending = false; // inside AppendFromSource (a source's events wait)
    double m_dataMin = 1.7976931348623157e308;
    double m_dataMax = -1.7976931348623157e308;
    double m_autoscaleMin = 0.0;
    double m_autoscaleMax = 1.0;
    // The regression curve: one polyline per run of points the model has values for, in the
    // XY plot's graphic while the trend lives.
    KvGraphic m_regressionLine;
    std::vector<double> m_curveX;
    std::vector<double> m_curveY;
    std::u16string m_scooterBubbleLabel;
    int m_zoomDepth = 0;
    std::vector<tagKvTrendZoomInfo> m_zoomStack = std::vector<tagKvTrendZoomInfo>(10);

    XTrend m_xTrend{this};
    XChartScaleEvents m_xScaleEvents{this};
    XHistogramEvents m_xHistogramEvents{this};
    XTrendLive m_xTrendLive{this};
    XSourceEvents m_xSourceEvents{this};
};
