/*
 * Adds texts, images and lines to the chart's areas on behalf of automation clients, and removes
 * them again. The dispatch table leads to the interface part, whose calls go on to KvAnnotations;
 * a call that adds something checks the control and the handle pointer, builds a primitive tagged
 * with a new handle, and gives it to the area's graphic through Place. Images arrive as specially
 * worded texts and are kept in the control's cache. Texts in the right area may also change the
 * right margin. The control must be attached first: until then adding and removing fail with
 * E_FAIL.
 */
#include "axes/KvAnnotations.h"

#include "layout/KvChartServices.h"
#include "layout/KvStdDrawObject.h"
#include "platform/gdi/GdiApi.h"
#include "platform/ole/AfxOle.h"
#include "platform/ole/DispTable.h"
#include "platform/win/CWnd.h"
#include "plotvia/OleAuto.h"
#include "render/ImageHolder.h"
#include "render/KvAnchorPlacement.h"
#include "render/KvImagePrimitive.h"
#include "render/KvPointTextPrimitive.h"
#include "render/KvPolylinePrimitive.h"

#include <limits>
#include <memory>
#include <new>

namespace {

// The default colour of every member: the system's button-text colour.
constexpr double kButtonText = 2147483666.0; // 0x80000012

// Dispatch ids, argument order and defaults seen by late-bound clients; the order must match each
// method's parameters. The default colour is given as a double because 2147483666 is above the
// largest LONG, 2147483647.
const CDispInterface kvTrendAnnotationsTable(
    IID_IKvTrendAnnotations, u"IKvTrendAnnotations",
    {
        DispMethod(1, u"AddText", &IKvTrendAnnotations::AddText,
                   {u"text", u"XLoc", u"YLoc", DispOptional(u"Area", kvcCenter),
                    DispOptionalWith(u"Color", VT_R8, kButtonText),
                    DispOptional(u"Alignment", kvcAlignTopLeft), DispOptional(u"FontDispatch")}),
        DispMethod(2, u"AddChartLine", &IKvTrendAnnotations::AddChartLine,
                   {u"location", DispOptionalWith(u"Color", VT_R8, kButtonText),
                    DispOptional(u"LineStyle", 0), DispOptional(u"LineWidth", 0)}),
        DispMethod(3, u"AddPolyLine", &IKvTrendAnnotations::AddPolyLine,
                   {u"XLocArray", u"YLocArray", DispOptionalWith(u"Color", VT_R8, kButtonText),
                    DispOptional(u"LineStyle", 0), DispOptional(u"LineWidth", 0),
                    DispOptional(u"XMin", 0), DispOptional(u"XMax", 100), DispOptional(u"YMin", 0),
                    DispOptional(u"YMax", 100)}),
        DispMethod(10, u"Remove", &IKvTrendAnnotations::Remove, {u"Handle", u"Area"}),
        DispMethod(11, u"RemoveAll", &IKvTrendAnnotations::RemoveAll, {DispOptional(u"Area", 0)}),
    });

// Commands that travel in AddText's text. KvAnnotations::AddImageDoesImageExist:ID:logo asks
// whether logo is cached, and KvAnnotations::AddImageKvAnnotations::ID:logo shows the picture
// object passed along, under the key logo.
constexpr std::u16string_view kImageCommand = u"KvAnnotations::AddImage";
constexpr std::u16string_view kQuery = u"DoesImageExist:ID:";
constexpr std::u16string_view kById = u"KvAnnotations::ID:";
constexpr std::u16string_view kFile = u"ImageFile:";
// Alignments above this carry an opaque box: the alignment is the value less this.
constexpr LONG kBoxedAlignment = 9999;
constexpr LONG kRightArea = kvcRight;
constexpr LONG kPlotArea = kvcCenter;

bool StartsWith(std::u16string_view text, std::u16string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

// The part after prefix when text starts with it.
bool TakePrefix(std::u16string_view& text, std::u16string_view prefix) {
    if (!StartsWith(text, prefix))
        return false;
    text.remove_prefix(prefix.size());
    return true;
}

// The pen of a chart line or polyline, with the style and width as the host gave them.
HRESULT MakePen(OLE_COLOR color, LONG style, LONG width, LOGPEN& pen) {
    COLORREF device = 0;
    HRESULT hr = OleTranslateColor(color, nullptr, &device);
    if (FAILED(hr))
        return hr;
    pen = LOGPEN{static_cast<UINT>(style), {width, 0}, device};
    return S_OK;
}

// A variant with any reference taken away; false when it cannot be read.
bool Dereference(const VARIANT& in, VARIANT& out) {
    VariantInit(&out);
    return SUCCEEDED(VariantCopyInd(&out, &in));
}

LONG ArrayLength(SAFEARRAY* array) {
    // These starting bounds give length 0 if the calls below set nothing. Bounds are inclusive: 0
    // to 4 is 5 elements, 0 to -1 none.
    LONG lower = 0, upper = -1;
    SafeArrayGetLBound(array, 1, &lower);
    SafeArrayGetUBound(array, 1, &upper);
    return upper - lower + 1 > 0 ? upper - lower + 1 : 0;
}

// A mapped array of positions, read while it lives and destroyed when it goes.
class MappedArray {
public:
    explicit MappedArray(SAFEARRAY* array) : m_array(array) {
        if (m_array && FAILED(SafeArrayAccessData(m_array, &m_data)))
            m_data = nullptr;
    }
    ~MappedArray() {
        // The access lock must go first, as SafeArrayDestroy refuses a locked array.
        if (m_data)
            SafeArrayUnaccessData(m_array);
        if (m_array)
            SafeArrayDestroy(m_array);
    }
    MappedArray(const MappedArray&) = delete;
    MappedArray& operator=(const MappedArray&) = delete;
    // An empty array counts as readable even without a data pointer; a null one does not.
    bool Readable() const { return m_data != nullptr || (m_array && Length() == 0); }
    LONG Length() const { return m_array ? ArrayLength(m_array) : 0; }
    // Counts from the first element whatever the array's lower bound, takes the elements as LONG,
    // and checks nothing: i must be from 0 to Length() - 1 on a readable array.
    LONG At(LONG i) const { return static_cast<const LONG*>(m_data)[i]; }

private:
    SAFEARRAY* m_array;
    void* m_data = nullptr;
};

} // namespace

// ---- construction ----------------------------------------------------------------------------

KvAnnotations::KvAnnotations() {
    AddInterface<IKvTrendAnnotations>(&m_xAnnotations);
    AddInterface<IDispatch>(&m_xAnnotations);
    EnableAutomation();
    // Keeps the module from being unloaded while this object lives; the destructor gives the lock
    // back.
    AfxOleLockApp();
}

KvAnnotations::~KvAnnotations() {
    AfxOleUnlockApp();
}

void KvAnnotations::AttachToControl(KvChartServices* control) {
    // A plain pointer, not owned: the control must outlive its use here or be replaced by null,
    // which the methods test for.
    m_control = control;
}

CWnd* KvAnnotations::ChartWindow() const {
    HWND window = m_control ? m_control->GetChartWindow() : nullptr;
    return window ? CWnd::FromHandle(window) : nullptr;
}

LONG KvAnnotations::NewHandle() {
    // After 2147483647 the count restarts at 1, avoiding signed overflow and the 0 that callers
    // see when nothing was added.
    m_lastHandle = m_lastHandle == std::numeric_limits<LONG>::max() ? 1 : m_lastHandle + 1;
    return m_lastHandle;
}

// handle must not be null, and p must come from new: the graphic has it from AddPrimitive on, and
// callers do not delete it. The tag is the handle that Remove later searches for.
void KvAnnotations::Place(KvStdDrawObject* area, KvDrawPrimitive* p, LONG* handle) {
    *handle = static_cast<LONG>(p->GetTag());
    area->GetGraphic()->AddPrimitive(p);
    area->Invalidate(true);
}

// ---- texts and images ------------------------------------------------------------------------

HRESULT KvAnnotations::XTrendAnnotations::AddText(BSTR text, double XLoc, double YLoc,
                                                  kvcChartAreaEnum Area, OLE_COLOR Color,
                                                  kvcAlignEnum Alignment, IDispatch* FontDispatch,
                                                  LONG* Handle) {
    return Outer()->AddText(BstrToU16(text), XLoc, YLoc, Area, Color, Alignment, FontDispatch,
                            Handle);
}

// Zeroes the handle before any work, so a later failure leaves 0 with the caller. The control is
// tested first: with both missing the result is E_FAIL.
HRESULT KvAnnotations::Begin(LONG* handle) const {
    if (m_control == nullptr)
        return E_FAIL;
    if (handle == nullptr)
        return E_POINTER;
    *handle = 0;
    return S_OK;
}

HRESULT KvAnnotations::AddText(const std::u16string& text, double x, double y, LONG area,
                               OLE_COLOR color, LONG alignment, IDispatch* picture, LONG* handle) {
    if (HRESULT hr = Begin(handle); FAILED(hr))
        return hr;
    if (StartsWith(text, kImageCommand))
        return AddImage(text.substr(kImageCommand.size()), x, y, area, color, alignment, picture,
                        handle);
    return AddTextAnnotation(text, x, y, area, color, alignment, handle);
}

HRESULT KvAnnotations::AddTextAnnotation(std::u16string text, double x, double y, LONG area,
                                         OLE_COLOR color, LONG alignment, LONG* handle) {
    KvStdDrawObject* target = m_control->GetAreaObject(area);
    if (target == nullptr)
        return E_INVALIDARG;
    COLORREF device = 0;
    HRESULT hr = OleTranslateColor(color, nullptr, &device);
    if (FAILED(hr))
        return hr;
    // Runs before the primitive is made, because the fit receives the text by reference and what
    // it leaves there is what gets drawn.
    if (area == kRightArea)
        FitRightMargin(text);
    auto* p = new KvPointTextPrimitive(NewHandle());
    p->SetOwner(ChartWindow());
    p->SetColor(device);
    p->SetText(text);
    // 10001 means alignment 2 on an opaque box; 9999 itself is still a plain alignment.
    p->SetAlignment(
        static_cast<DWORD>(alignment > kBoxedAlignment ? alignment - kBoxedAlignment : alignment));
    // Percentages become fractions, with y turned over: the caller's 25 from the bottom is 0.75
    // from the top.
    p->SetX(x / 100, true);
    p->SetY(1 - y / 100, true);
    if (alignment > kBoxedAlignment) {
        p->SetBackBrush(LOGBRUSH{BS_SOLID, color, 0});
        p->SetTransparent(false);
    }
    Place(target, p, handle);
    return S_OK;
}

void KvAnnotations::FitRightMargin(std::u16string& text) {
    int left = 0, right = 0, top = 0, bottom = 0;
    m_control->GetMarginValues(left, right, top, bottom);
    RECT client{};
    if (CWnd* window = ChartWindow())
        window->GetClientRect(&client);
    int width = right;
    // Fit takes the right margin in width and may change it; the other three margins go back as
    // read.
    m_rightFit.Fit(client.left, client.right, text, width);
    m_control->ApplyMargins(left, width, top, bottom);
}

// command is the text after "KvAnnotations::AddImage".
HRESULT KvAnnotations::AddImage(const std::u16string& command, double x, double y, LONG area,
                                OLE_COLOR color, LONG alignment, IDispatch* picture, LONG* handle) {
    std::u16string_view rest = command;
    // A query adds nothing and answers by status: S_OK if the name is cached, E_FAIL if not, with
    // the handle still 0. An ImageFile: prefix is dropped before the lookup.
    if (TakePrefix(rest, kQuery)) {
        TakePrefix(rest, kFile);
        return m_control->FindImage(std::u16string(rest)) ? S_OK : E_FAIL;
    }
    KvStdDrawObject* target = m_control->GetAreaObject(area);
    if (target == nullptr)
        return E_INVALIDARG;
    // A picture of a file is cached under the file's name, one named by the host under its key.
    std::u16string key, file;
    bool hasFile = true;
    // Three forms: a bare logo.png is both key and file; after the ID prefix, logo is a key for
    // the picture object, and ImageFile:logo.png is again key and file.
    if (TakePrefix(rest, kById))
        hasFile = TakePrefix(rest, kFile);
    key = std::u16string(rest);
    if (hasFile)
        file = key;
    const ImageHolder* holder = nullptr;
    HRESULT hr = FindOrLoadImage(key, hasFile ? &file : nullptr, picture, &holder);
    if (FAILED(hr))
        return hr;
    auto* p = new KvImagePrimitive(NewHandle());
    p->SetOwner(ChartWindow());
    p->SetHolder(holder);
    // Color carries the size of an image; 0 or a system colour (the default) keeps its own.
    if (color != 0 && (color & 0xFF000000u) != 0x80000000u)
        p->SetSize(static_cast<int>(color), static_cast<int>(color));
    p->SetAlignment(static_cast<DWORD>(alignment));
    p->SetX(x / 100, true);
    p->SetY(1 - y / 100, true);
    Place(target, p, handle);
    m_control->SetMarginFitPending(true);
    return S_OK;
}

// A picture that cannot be had is neither cached nor shown: the host hears why.
HRESULT KvAnnotations::FindOrLoadImage(const std::u16string& key, const std::u16string* file,
                                       IDispatch* picture, const ImageHolder** holder) {
    // A cached key wins over what came with the call: a new file or picture under the same key is
    // not looked at.
    if (ImageHolder* cached = m_control->FindImage(key)) {
        *holder = cached;
        return S_OK;
    }
    auto fresh = std::make_unique<ImageHolder>();
    if (file) {
        HRESULT hr = fresh->LoadFromFileName(*file);
        if (FAILED(hr))
            return hr;
    } else if (!fresh->SetPictureObject(picture)) {
        return E_INVALIDARG;
    }
    *holder = m_control->KeepImage(key, std::move(fresh));
    return S_OK;
}

// ---- lines -----------------------------------------------------------------------------------

HRESULT KvAnnotations::AddChartLine(const VARIANT& location, OLE_COLOR color, LONG style,
                                    LONG width, LONG* handle) {
    HRESULT hr = Begin(handle);
    LOGPEN pen{};
    if (SUCCEEDED(hr))
        hr = MakePen(color, style, width, pen);
    if (FAILED(hr))
        return hr;
    VARIANT where;
    if (!Dereference(location, where))
        return DISP_E_TYPEMISMATCH;
    KvStdDrawObject* plot = m_control->GetAreaObject(kPlotArea);
    RECT L{};
    plot->GetLogicalRect(L);
    KvPolylinePrimitive::Points points;
    // Dates are tested before the conversion, since a date also converts to a number and would be
    // taken as a percentage. A date gives a vertical line, anything else a horizontal one.
    if (where.vt == VT_DATE) {
        int x = m_control->DateToX(where.date);
        points = {{x, L.top}, {x, L.bottom}};
    } else {
        VARIANT number;
        VariantInit(&number);
        hr = VariantChangeType(&number, &where, 0, VT_R8);
        if (FAILED(hr)) {
            VariantClear(&where);
            return DISP_E_TYPEMISMATCH;
        }
        // 0 is the bottom edge and 100 the top: with top 10 and bottom 210, 25 gives -2 * 25 + 210
        // = 160. Dividing by 100.0 keeps the fraction.
        double yPos = (L.top - L.bottom) / 100.0 * number.dblVal + L.bottom;
        int y = KvAnchorPlacement::ToCoordinate(yPos);
        points = {{L.left, y}, {L.right, y}};
    }
    VariantClear(&where);
    auto* line = new KvPolylinePrimitive(NewHandle());
    line->SetPen(pen);
    line->SetPoints(points);
    Place(plot, line, handle);
    return S_OK;
}

HRESULT KvAnnotations::AddPolyLine(const VARIANT& xs, const VARIANT& ys, OLE_COLOR color,
                                   LONG style, LONG width, const VARIANT& xMin, const VARIANT& xMax,
                                   const VARIANT& yMin, const VARIANT& yMax, LONG* handle) {
    if (m_control == nullptr)
        return E_FAIL;
    if (handle == nullptr)
        return E_POINTER;
    *handle = 0;
    VARIANT x, y;
    const bool readX = Dereference(xs, x);
    const bool readY = Dereference(ys, y);
    const bool arrays = readX && readY && (x.vt & VT_ARRAY) != 0 && (y.vt & VT_ARRAY) != 0;
    KvStdDrawObject* plot = m_control->GetAreaObject(kPlotArea);
    RECT L{};
    plot->GetLogicalRect(L);
    MappedArray px(arrays ? m_control->MapValuesToPixels(x, xMin, xMax, L.left, L.right) : nullptr);
    MappedArray py(arrays ? m_control->MapValuesToPixels(y, yMin, yMax, L.bottom, L.top) : nullptr);
    // The mapped arrays are separate, so the copies can go now, before the returns below.
    VariantClear(&x);
    VariantClear(&y);
    if (!px.Readable() || !py.Readable())
        return E_INVALIDARG;
    const LONG n = px.Length();
    // Surplus y values are ignored: 3 x and 5 y give 3 points.
    if (py.Length() < n)
        return E_INVALIDARG; // every x needs its y
    LOGPEN pen{};
    if (HRESULT hr = MakePen(color, style, width, pen); FAILED(hr))
        return hr;
    auto* line = new KvPolylinePrimitive(NewHandle());
    line->SetPen(pen);
    KvPolylinePrimitive::Points& points = line->GetPoints();
    points.reserve(static_cast<size_t>(n));
    for (LONG i = 0; i < n; ++i)
        points.push_back(POINT{px.At(i), py.At(i)});
    Place(plot, line, handle);
    return S_OK;
}

// ---- removing --------------------------------------------------------------------------------

HRESULT KvAnnotations::Remove(LONG handle, LONG area) {
    if (m_control == nullptr)
        return E_FAIL;
    // A handle is looked up in the named area alone, and the result is S_OK whether or not it was
    // found there.
    KvStdDrawObject* target = m_control->GetAreaObject(area);
    if (target == nullptr)
        return E_INVALIDARG;
    target->GetGraphic()->DeleteByTag(handle);
    target->Invalidate(true);
    if (area == kRightArea)
        m_rightFit.Clear(); // the margin stays as wide as it is
    return S_OK;
}

HRESULT KvAnnotations::RemoveAll(LONG area) {
    if (m_control == nullptr)
        return E_FAIL;
    // 0 stands for all areas and must be tested before the area lookup.
    if (area == 0) {
        m_control->ClearAnnotations();
        m_rightFit.Clear();
        return S_OK;
    }
    KvStdDrawObject* target = m_control->GetAreaObject(area);
    if (target == nullptr)
        return E_INVALIDARG;
    target->GetGraphic()->DeleteAll();
    target->Invalidate(true);
    if (area == kRightArea)
        m_rightFit.Clear();
    return S_OK;
}
