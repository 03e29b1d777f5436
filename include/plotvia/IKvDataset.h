// One series of (x, y) points of a custom chart as the host sees it: two value arrays and an
// optional array of point flags, an X and a Y scale, colour, line, markers, stepped drawing,
// visibility, a number format for its texts and the label of its scooter bubble lines. Dual
// interface; members in their published order, DISPIDs beside them.
//
// The chart is handed out as its IDispatch (its IKvPlotvia answers QueryInterface).
#pragma once

#include "plotvia/IDispatch.h"
#include "plotvia/IKvChartScale.h"
#include "plotvia/IKvTrendMarkers.h"

inline constexpr IID IID_IKvDataset = {
    0xAB11A131, 0x1D4D, 0x45F4, {0x9C, 0xE3, 0x1B, 0x4B, 0x82, 0xBC, 0xD5, 0x59}};
// The creatable dataset class, programmatic identifier "Norvane.Dataset.1".
inline constexpr CLSID CLSID_KvDataset = {
    0xFB82C1CF, 0xB67F, 0x4496, {0xB2, 0x93, 0xC4, 0xED, 0x68, 0x07, 0x6F, 0xC6}};

class IKvDataset : public IDispatch {
public:
    virtual HRESULT get_ForeColor(OLE_COLOR* pVal) = 0;      // DISPID -513
    virtual HRESULT put_ForeColor(OLE_COLOR newVal) = 0;     // -513
    virtual HRESULT get_Handle(LONG* pVal) = 0;              // 1
    virtual HRESULT get_Chart(IDispatch** pVal) = 0;         // 2, E_NOINTERFACE
    virtual HRESULT get_XScale(IKvChartScale** pVal) = 0;    // 3
    virtual HRESULT get_YScale(IKvChartScale** pVal) = 0;    // 4
    virtual HRESULT get_LineStyle(LONG* pVal) = 0;           // 5
    virtual HRESULT put_LineStyle(LONG newVal) = 0;          // 5
    virtual HRESULT get_LineWidth(LONG* pVal) = 0;           // 6
    virtual HRESULT put_LineWidth(LONG newVal) = 0;          // 6
    virtual HRESULT get_Markers(IKvTrendMarkers** pVal) = 0; // 7
    virtual HRESULT get_IsSelected(VARIANT_BOOL* pVal) = 0;  // 10
    virtual HRESULT put_IsSelected(VARIANT_BOOL newVal) = 0; // 10
    virtual HRESULT get_IsVisible(VARIANT_BOOL* pVal) = 0;   // 11, as stored
    virtual HRESULT put_IsVisible(VARIANT_BOOL newVal) = 0;  // 11
    virtual HRESULT get_ShowsInfo(VARIANT_BOOL* pVal) = 0;   // 12, as stored
    virtual HRESULT put_ShowsInfo(VARIANT_BOOL newVal) = 0;  // 12
    virtual HRESULT AutoscaleX(VARIANT_BOOL Autoscale) = 0;  // 20
    virtual HRESULT AutoscaleY(VARIANT_BOOL Autoscale) = 0;  // 21
    // XArray and YArray: arrays (not by reference) of 16- or 32-bit integers, singles, doubles
    // or dates of the same length; statusArray (optional): an array of booleans, a point whose
    // flag is false is left out of the ranges and not drawn (points beyond it count). E_FAIL for
    // anything else, and the dataset keeps what it held.
    virtual HRESULT InitFromArrays(VARIANT XArray, VARIANT YArray, VARIANT statusArray) = 0; // 22
    // Takes the points off the plot; the values stay.
    virtual HRESULT ClearData() = 0; // 23
    // The number format of the dataset's axis labels and scooter texts ("%g" until set).
    virtual HRESULT SetFormatInfo(LONG Length, LONG WholeDigits, LONG RadixCode) = 0; // 24
    virtual HRESULT get_Stepped(VARIANT_BOOL* pVal) = 0;                              // 25
    virtual HRESULT put_Stepped(VARIANT_BOOL newVal) = 0;                             // 25
    virtual HRESULT get_ScooterBubbleLabel(BSTR* pVal) = 0;                           // 26
    virtual HRESULT put_ScooterBubbleLabel(BSTR newVal) = 0;                          // 26
};
PLV_DECLARE_IID(IKvDataset, IID_IKvDataset);
