// The automation object behind the chart's Annotations property. Every annotation is one
// primitive in the drawing list of one of the chart's nine area objects: a text, an image, a
// straight chart line or a polyline across the plot, identified by its handle (the primitive's
// tag). Texts in the right area widen the right margin to fit, by the rule the value axis uses
// for the left one.
#pragma once

#include "axes/KvLabelWidthFit.h"
#include "platform/ole/CCmdTarget.h"
#include "platform/ole/CInterfacePart.h"
#include "plotvia/IKvTrendAnnotations.h"

#include <string>

class CWnd;
class ImageHolder;
class KvChartServices;
class KvDrawPrimitive;
class KvStdDrawObject;

class KvAnnotations : public CCmdTarget {
public:
    // ---- construction: locks the module ---------------------------------------------------
    KvAnnotations();
    ~KvAnnotations() override;

    // ---- for the chart --------------------------------------------------------------------
    // The chart whose areas take the annotations (none: detached; every member then fails).
    void AttachToControl(KvChartServices* control);
    KvChartServices* GetControl() const { return m_control; }
    IKvTrendAnnotations* GetAnnotationsInterface() { return &m_xAnnotations; }

    // ---- automation members (IKvTrendAnnotations forwards here) ------------------------------
    HRESULT AddText(const std::u16string& text, double x, double y, LONG area, OLE_COLOR color,
                    LONG alignment, IDispatch* picture, LONG* handle);
    HRESULT AddChartLine(const VARIANT& location, OLE_COLOR color, LONG style, LONG width,
                         LONG* handle);
    HRESULT AddPolyLine(const VARIANT& xs, const VARIANT& ys, OLE_COLOR color, LONG style,
                        LONG width, const VARIANT& xMin, const VARIANT& xMax, const VARIANT& yMin,
                        const VARIANT& yMax, LONG* handle);
    HRESULT Remove(LONG handle, LONG area);
    HRESULT RemoveAll(LONG area);

    class XTrendAnnotations : public CInterfacePart<KvAnnotations, IKvTrendAnnotations> {
    public:
        using CInterfacePart::CInterfacePart;
        HRESULT AddText(BSTR text, double XLoc, double YLoc, kvcChartAreaEnum Area, OLE_COLOR Color,
                        kvcAlignEnum Alignment, IDispatch* FontDispatch, LONG* Handle) override;
        HRESULT AddChartLine(VARIANT location, OLE_COLOR Color, kvLineStyleEnum LineStyle,
                             LONG LineWidth, LONG* Handle) override {
            return Outer()->AddChartLine(location, Color, LineStyle, LineWidth, Handle);
        }
        HRESULT AddPolyLine(VARIANT XLocArray, VARIANT YLocArray, OLE_COLOR Color,
                            kvLineStyleEnum LineStyle, LONG LineWidth, VARIANT XMin, VARIANT XMax,
                            VARIANT YMin, VARIANT YMax, LONG* Handle) override {
            return Outer()->AddPolyLine(XLocArray, YLocArray, Color, LineStyle, LineWidth, XMin,
                                        XMax, YMin, YMax, Handle);
        }
        HRESULT Remove(LONG Handle, kvcChartAreaEnum Area) override {
            return Outer()->Remove(Handle, Area);
        }
        HRESULT RemoveAll(kvcChartAreaEnum Area) override { return Outer()->RemoveAll(Area); }
    };

private:
    // E_FAIL while detached, E_POINTER without a handle; else the handle is set to 0.
    HRESULT Begin(LONG* handle) const;
    HRESULT AddTextAnnotation(std::u16string text, double x, double y, LONG area, OLE_COLOR color,
                              LONG alignment, LONG* handle);
    HRESULT AddImage(const std::u16string& command, double x, double y, LONG area, OLE_COLOR color,
                     LONG alignment, IDispatch* picture, LONG* handle);
    // The cached picture under key, loading it from file (or taking picture) when not cached.
    HRESULT FindOrLoadImage(const std::u16string& key, const std::u16string* file,
                            IDispatch* picture, const ImageHolder** holder);
    // Right-area texts: the right margin grows to the widest; text may come back shortened.
    void FitRightMargin(std::u16string& text);
    // Appends p to area's list, repaints the area and answers p's handle.
    void Place(KvStdDrawObject* area, KvDrawPrimitive* p, LONG* handle);
    LONG NewHandle();
    CWnd* ChartWindow() const;

    KvChartServices* m_control = nullptr;
    KvLabelWidthFit m_rightFit;
    LONG m_lastHandle = 0;

    XTrendAnnotations m_xAnnotations{this};
};
