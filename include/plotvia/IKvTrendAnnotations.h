// The chart's annotations (texts, images, chart lines and polylines in the nine chart areas), as
// the host sees them. Dual interface; members in their published order, DISPIDs beside them.
// Every member fails with E_FAIL while the collection belongs to no chart.
//
// Positions of texts and images are percent of their area: XLoc from the left, YLoc from the
// bottom. Colours are automation colours (0x80000012 names the button-text colour). A handle is
// non-zero and unique among the chart's annotations.
#pragma once

#include "plotvia/IDispatch.h"
#include "plotvia/KvChartEnums.h"
#include "plotvia/KvLineStyleEnum.h"

inline constexpr IID IID_IKvTrendAnnotations = {
    0xA99431EE, 0xB7CB, 0x4AA7, {0x88, 0x10, 0x8B, 0xD1, 0x7E, 0x1A, 0x6F, 0x04}};

class IKvTrendAnnotations : public IDispatch {
public:
    // A text in Area (default 5, the plot). Alignment above 9999 (less 9999) draws the text on an
    // opaque box of its own colour. Right-area texts widen the right margin to fit, shortened
    // with "..." where the chart is narrow.
    //
    // Image commands (FontDispatch then carries a host picture object, Color the size):
    //   "KvAnnotations::AddImage<path>"                           the picture of a file
    //   "KvAnnotations::AddImageKvAnnotations::ID:<key>"          a cached picture, or FontDispatch
    //   "KvAnnotations::AddImageKvAnnotations::ID:ImageFile:<path>"  a file, cached under its path
    //   "KvAnnotations::AddImageDoesImageExist:ID:<key>"          S_OK when cached, else E_FAIL
    // Color 0 (or a system colour) draws the picture at its own size, else Color x Color pixels.
    // A file that cannot be read answers its error (STG_E_FILENOTFOUND, CTL_E_INVALIDPICTURE) and
    // adds nothing.
    virtual HRESULT AddText(BSTR text, double XLoc, double YLoc, kvcChartAreaEnum Area,
                            OLE_COLOR Color, kvcAlignEnum Alignment, IDispatch* FontDispatch,
                            LONG* Handle) = 0; // 1
    // A date: a vertical line at that time; a number: a horizontal line that percent up the plot.
    virtual HRESULT AddChartLine(VARIANT location, OLE_COLOR Color, kvLineStyleEnum LineStyle,
                                 LONG LineWidth, LONG* Handle) = 0; // 2
    // A polyline across the plot through the points of two arrays of numbers, x mapped from XMin
    // (left) to XMax (right), y from YMin (bottom) to YMax (top). E_INVALIDARG unless both are
    // arrays and the y array holds at least as many numbers as the x array.
    virtual HRESULT AddPolyLine(VARIANT XLocArray, VARIANT YLocArray, OLE_COLOR Color,
                                kvLineStyleEnum LineStyle, LONG LineWidth, VARIANT XMin,
                                VARIANT XMax, VARIANT YMin, VARIANT YMax,
                                LONG* Handle) = 0; // 3
    // Deletes the annotation with Handle from Area (nothing when it is not there).
    virtual HRESULT Remove(LONG Handle, kvcChartAreaEnum Area) = 0; // 10
    // Every annotation of Area; 0 (the default): of every area, and every cached picture.
    virtual HRESULT RemoveAll(kvcChartAreaEnum Area) = 0; // 11
};
PLV_DECLARE_IID(IKvTrendAnnotations, IID_IKvTrendAnnotations);
