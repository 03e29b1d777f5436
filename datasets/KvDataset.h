// One series of (x, y) points of a custom chart, given by the host as two arrays of numbers and an
// optional array of point flags. It owns an X and a Y scale, its display settings, a number format
// for its texts and the XY plot that draws it; it finds the range of its flagged points and can
// autoscale either axis. Datasets are made by the dataset collection (or on their own by class,
// "Norvane.Dataset.1", belonging to no chart).
#pragma once

#include "platform/ole/CCmdTarget.h"
#include "platform/ole/CInterfacePart.h"
#include "plots/KvDatasetDrawObj.h"
#include "plotvia/IKvChartScaleEvents.h"
#include "plotvia/IKvDataset.h"

#include <cstdint>
#include <string>
#include <vector>

class KvChartServices;

// How a dataset writes its numbers: with the variant conversion's number format once set, else
// with "%g".
struct KvFormatInformation {
    bool isSet = false;
    LONG length = 0;
    LONG wholeDigits = 0;
    LONG radixCode = 0;
};

class KvDataset : public CCmdTarget {
public:
    // ---- construction: one reference, the creator's ---------------------------------------
    // Makes its two scales through the registered scale class; IsReady says whether it could.
    KvDataset();
    ~KvDataset() override; // detaches, lets go of both scales
    bool IsReady() const { return m_xScale != nullptr && m_yScale != nullptr; }

    // The automation interface (also the object's IDispatch), without an added reference.
    IKvDataset* GetDatasetInterface() { return &m_xDataset; }
    static KvDataset* FromInterface(IUnknown* dataset);

    // ---- operations for the chart and the collection --------------------------------------
    // Moves the plot from the old chart's plot layers to the new chart's.
    void SetChart(KvChartServices* chart);
    KvChartServices* GetChart() const { return m_chart; }
    void SetHandle(LONG handle) { m_handle = handle; }
    LONG GetHandle() const { return m_handle; }
    // The numeric start and stop of the X or Y scale (0 for what does not convert).
    void GetXRange(double& start, double& stop) const;
    void GetYRange(double& start, double& stop) const;
    // True when the dataset, its information and its Y scale are all visible.
    bool ShowsValueAxis() const;
    bool IsDatasetVisible() const { return m_isVisible != 0; }
    bool GetShowsInfo() const { return m_showsInfo != 0; }
    COLORREF GetColor() const { return m_color; }
    // A number as this dataset writes it.
    std::u16string FormatNumber(double value) const;
    const std::u16string& GetScooterBubbleLabel() const { return m_scooterBubbleLabel; }
    KvDatasetDrawObj& GetPlot() { return m_plot; }
    const std::vector<double>& GetXValues() const { return m_xValues; }
    const std::vector<double>& GetYValues() const { return m_yValues; }
    const std::vector<std::uint8_t>& GetPointFlags() const { return m_pointFlags; }
    // The range of the flagged points with finite values; the pair (+DBL_MAX, -DBL_MAX) when
    // there are none.
    void GetDataRange(double& xMin, double& xMax, double& yMin, double& yMax) const;

    // ---- automation members (IKvDataset forwards here) -------------------------------------
    HRESULT PutForeColor(OLE_COLOR color);
    HRESULT GetChartDispatch(IDispatch** chart);
    HRESULT PutLineStyle(LONG style);
    HRESULT PutLineWidth(LONG width);
    HRESULT PutIsVisible(VARIANT_BOOL visible);
    HRESULT PutShowsInfo(VARIANT_BOOL shows);
    HRESULT InitFromArrays(const VARIANT& x, const VARIANT& y, const VARIANT& status);
    HRESULT SetFormatInfo(LONG length, LONG wholeDigits, LONG radixCode);
    HRESULT PutStepped(VARIANT_BOOL stepped);
    // On and attached: the axis range of the data becomes the scale's range.
    void SetAutoscaleX(bool on);
    void SetAutoscaleY(bool on);

    class XDataset : public CInterfacePart<KvDataset, IKvDataset> {
    public:
        using CInterfacePart::CInterfacePart;
        HRESULT get_ForeColor(OLE_COLOR* pVal) override;
        HRESULT put_ForeColor(OLE_COLOR newVal) override { return Outer()->PutForeColor(newVal); }
        HRESULT get_Handle(LONG* pVal) override;
        HRESULT get_Chart(IDispatch** pVal) override { return Outer()->GetChartDispatch(pVal); }
        HRESULT get_XScale(IKvChartScale** pVal) override;
        HRESULT get_YScale(IKvChartScale** pVal) override;
        HRESULT get_LineStyle(LONG* pVal) override;
        HRESULT put_LineStyle(LONG newVal) override { return Outer()->PutLineStyle(newVal); }
        HRESULT get_LineWidth(LONG* pVal) override;
        HRESULT put_LineWidth(LONG newVal) override { return Outer()->PutLineWidth(newVal); }
        HRESULT get_Markers(IKvTrendMarkers** pVal) override;
        HRESULT get_IsSelected(VARIANT_BOOL* pVal) override;
        HRESULT put_IsSelected(VARIANT_BOOL newVal) override;
        HRESULT get_IsVisible(VARIANT_BOOL* pVal) override;
        HRESULT put_IsVisible(VARIANT_BOOL newVal) override {
            return Outer()->PutIsVisible(newVal);
        }
        HRESULT get_ShowsInfo(VARIANT_BOOL* pVal) override;
        HRESULT put_ShowsInfo(VARIANT_BOOL newVal) override {
            return Outer()->PutShowsInfo(newVal);
        }
        HRESULT AutoscaleX(VARIANT_BOOL Autoscale) override;
        HRESULT AutoscaleY(VARIANT_BOOL Autoscale) override;
        HRESULT InitFromArrays(VARIANT XArray, VARIANT YArray, VARIANT statusArray) override {
            return Outer()->InitFromArrays(XArray, YArray, statusArray);
        }
        HRESULT ClearData() override;
        HRESULT SetFormatInfo(LONG Length, LONG WholeDigits, LONG RadixCode) override {
            return Outer()->SetFormatInfo(Length, WholeDigits, RadixCode);
        }
        HRESULT get_Stepped(VARIANT_BOOL* pVal) override;
        HRESULT put_Stepped(VARIANT_BOOL newVal) override { return Outer()->PutStepped(newVal); }
        HRESULT get_ScooterBubbleLabel(BSTR* pVal) override;
        HRESULT put_ScooterBubbleLabel(BSTR newVal) override;
    };

    // Sink on both scales: a new range re-maps the plot along that axis and refreshes its axis.
    class XChartScaleEvents : public CInterfacePart<KvDataset, IKvChartScaleEvents> {
    public:
        using CInterfacePart::CInterfacePart;
        HRESULT ValueChanged(IDispatch* Dispatch) override;
        HRESULT DisplayChanged(IDispatch* Dispatch) override;
    };

private:
    void ConnectScales();
    void DisconnectScales();
    // The ranges of the flagged points, autoscale, and the plot built from the values.
    void SetData();
    // The chart's axes, after a change of what they show.
    void RefreshAxes();
    // With a chart: the autoscale range of min..max becomes the scale's range.
    void Autoscale(IKvChartScale* scale, double min, double max, bool alongX);
    static double Start(IKvChartScale* scale);
    static double Stop(IKvChartScale* scale);

    KvDatasetDrawObj m_plot;
    LONG m_handle = 0;
    LONG m_isSelected = 0;
    COLORREF m_color = 0x2000000;
    LONG m_lineStyle = 0;
    LONG m_lineWidth = 0;
    VARIANT_BOOL m_showsInfo = 1;
    VARIANT_BOOL m_isVisible = 1;
    double m_xMin = 0.0;
    double m_xMax = 0.0;
    double m_yMin = 0.0;
    double m_yMax = 0.0;
    bool m_autoscaleX = false;
    bool m_autoscaleY = false;
    IKvChartScale* m_xScale = nullptr;
    IKvChartScale* m_yScale = nullptr;
    KvChartServices* m_chart = nullptr;
    DWORD m_xCookie = 0;
    DWORD m_yCookie = 0;
    KvFormatInformation m_format;
    bool m_stepped = false;
    std::u16string m_scooterBubbleLabel;
    std::vector<double> m_xValues;
    std::vector<double> m_yValues;
    std::vector<std::uint8_t> m_pointFlags;

    XDataset m_xDataset{this};
    XChartScaleEvents m_xScaleEvents{this};
};
