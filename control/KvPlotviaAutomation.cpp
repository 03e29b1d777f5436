// The chart's automation surface: the member table of IKvPlotvia (what late binding sees), the
// declarations of its events, the class factory, the property setters the members call, the
// stored properties and the nested part that implements the interface.
#include "control/KvPlotvia.h"

#include "axes/KvAnnotations.h"
#include "axes/KvTrendGrid.h"
#include "datasets/KvBars.h"
#include "datasets/KvDatasets.h"
#include "module/KvControlFactory.h"
#include "module/KvModuleStrings.h"
#include "platform/ole/DispTable.h"
#include "plots/KvScooters.h"
#include "plotvia/KvSampleRecord.h"
#include "scales/KvTimeScale.h"
#include "tooltips/KvToolTips.h"
#include "trends/KvTrends.h"

namespace {

// A property's get and put entries share one id and name. The ids are a contract with hosts, so a
// new member needs an unused one; the negative ones are the standard ids for BackColor,
// BorderStyle and AboutBox. Booleans state VT_BOOL because VARIANT_BOOL is only another name for
// short, and the member pointer alone would look like the SHORT of BorderStyle. ZoomLevel is
// marked SeedsResult because its getter reads the caller's value before it writes one.
const CDispInterface kvPlotviaTable(
    IID_IKvPlotvia, u"IKvPlotvia",
    {
        DispGet(-501, u"BackColor", &IKvPlotvia::get_BackColor),
        DispPut(-501, u"BackColor", &IKvPlotvia::put_BackColor),
        DispGet(-504, u"BorderStyle", &IKvPlotvia::get_BorderStyle),
        DispPut(-504, u"BorderStyle", &IKvPlotvia::put_BorderStyle),
        DispGet(1, u"PlotType", &IKvPlotvia::get_PlotType),
        DispPut(1, u"PlotType", &IKvPlotvia::put_PlotType),
        DispGet(2, u"Orientation", &IKvPlotvia::get_Orientation),
        DispPut(2, u"Orientation", &IKvPlotvia::put_Orientation),
        DispGet(3, u"AllowSelection", &IKvPlotvia::get_AllowSelection).Type(VT_BOOL),
        DispPut(3, u"AllowSelection", &IKvPlotvia::put_AllowSelection).Type(VT_BOOL),
        DispGet(4, u"AllowScooters", &IKvPlotvia::get_AllowScooters).Type(VT_BOOL),
        DispPut(4, u"AllowScooters", &IKvPlotvia::put_AllowScooters).Type(VT_BOOL),
        DispGet(5, u"ShowScales", &IKvPlotvia::get_ShowScales).Type(VT_BOOL),
        DispPut(5, u"ShowScales", &IKvPlotvia::put_ShowScales).Type(VT_BOOL),
        DispGet(6, u"ZoomLevel", &IKvPlotvia::get_ZoomLevel).SeedsResult(),
        DispGet(10, u"Grid", &IKvPlotvia::get_Grid),
        DispGet(11, u"Trends", &IKvPlotvia::get_Trends),
        DispGet(12, u"Datasets", &IKvPlotvia::get_Datasets),
        DispGet(13, u"Bars", &IKvPlotvia::get_Bars),
        DispGet(14, u"Annotations", &IKvPlotvia::get_Annotations),
        DispGet(15, u"Scooters", &IKvPlotvia::get_Scooters),
        DispGet(16, u"TimeScale", &IKvPlotvia::get_TimeScale),
        DispMethod(20, u"GetMargins", &IKvPlotvia::GetMargins,
                   {u"Left", u"Right", u"Top", u"Bottom"}),
        DispMethod(21, u"SetMargins", &IKvPlotvia::SetMargins,
                   {u"Left", u"Right", u"Top", u"Bottom"}),
        DispMethod(22, u"StartZoomMode", &IKvPlotvia::StartZoomMode),
        DispMethod(23, u"Zoom", &IKvPlotvia::Zoom, {u"Top", u"Bottom", u"Left", u"Right"}),
        DispMethod(24, u"UnZoom", &IKvPlotvia::UnZoom, {DispOptional(u"NumLevels", 0)}),
        DispMethod(25, u"GetZoomAllowed", &IKvPlotvia::GetZoomAllowed,
                   {DispArg(u"pAllowed").Type(VT_BOOL)}),
        DispMethod(26, u"GetLastRtMouseTime", &IKvPlotvia::GetLastRtMouseTime, {u"pTime"}).Hidden(),
        DispMethod(27, u"GetLastRtMouseRelativeX", &IKvPlotvia::GetLastRtMouseRelativeX, {u"pX"}),
        DispMethod(28, u"GetLastRtMouseRelativeY", &IKvPlotvia::GetLastRtMouseRelativeY, {u"pY"}),
        DispMethod(-552, u"AboutBox", &IKvPlotvia::AboutBox),
        DispGet(29, u"ToolTips", &IKvPlotvia::get_ToolTips),
    });

// Event ids are numbered apart from the members above, so 1 is PlotType there and TrendSelected
// here. Every argument states its type, since an event has no member pointer to take it from. The
// code that fires an event must pass arguments that match this order and these types.
const CDispInterface kvPlotviaEventsTable(
    IID_IKvPlotviaEvents, u"IKvPlotviaEvents",
    {
        DispDeclare(1, u"TrendSelected", {DispArg(u"idx").Type(VT_I4)}),
        DispDeclare(2, u"AreaSelectionChanged",
                    {DispArg(u"selected").Type(VT_BOOL), DispArg(u"Top").Type(VT_R8),
                     DispArg(u"Bottom").Type(VT_R8), DispArg(u"Left").Type(VT_R8),
                     DispArg(u"Right").Type(VT_R8)}),
        DispDeclare(3, u"ZoomChanged", {DispArg(u"ZoomLevel").Type(VT_I4)}),
        DispDeclare(4, u"ScooterMoved",
                    {DispArg(u"Handle").Type(VT_I4), DispArg(u"xPosition").Type(VT_R8)}),
        DispDeclare(5, u"ScooterContextMenu",
                    {DispArg(u"Handle").Type(VT_I4), DispArg(u"xScreenPos").Type(VT_I4),
                     DispArg(u"yScreenPos").Type(VT_I4)}),
        DispDeclare(6, u"MouseDown",
                    {DispArg(u"Button").Type(VT_I2), DispArg(u"X").Type(VT_I4),
                     DispArg(u"Y").Type(VT_I4)}),
        DispDeclare(7, u"MouseUp",
                    {DispArg(u"Button").Type(VT_I2), DispArg(u"X").Type(VT_I4),
                     DispArg(u"Y").Type(VT_I4)}),
        DispDeclare(8, u"DblClk",
                    {DispArg(u"Button").Type(VT_I2), DispArg(u"X").Type(VT_I4),
                     DispArg(u"Y").Type(VT_I4)}),
        DispDeclare(9, u"KeyDown", {DispArg(u"Keycode").Type(VT_I4)}),
        DispDeclare(10, u"KeyUp", {DispArg(u"Keycode").Type(VT_I4)}),
    });

// The ZoomLevel getter's caller asks for the Ctrl state of the last rubber band with this.
constexpr LONG kAskSelectionSpansPlot = -9999;

// "Norvane.Plotvia.1": registered as a control, its user type name from string 1, toolbox bitmap
// 1, OLEMISC_RECOMPOSEONRESIZE | OLEMISC_CANTLINKINSIDE | OLEMISC_INSIDEOUT |
// OLEMISC_ACTIVATEWHENVISIBLE | OLEMISC_SETCLIENTSITEFIRST.
KvControlFactory kvPlotviaFactory(CLSID_KvPlotvia, u"Norvane.Plotvia.1", u"Plotvia Chart Control",
                                  IDS_KVPLOTVIA, 1, 0x20191,
                                  [] { return static_cast<CCmdTarget*>(new KvPlotvia); });

// Both parameters fix T, so the value must have exactly the type of the property. This is why the
// enum getters cast their stored LONG first.
template <class T> HRESULT Answer(T* out, T value) {
    if (out == nullptr)
        return E_POINTER;
    *out = value;
    return S_OK;
}

// VARIANT_TRUE is -1, with all bits set, while TRUE is 1. A script that applies a bitwise Not to 1
// would get -2, which still counts as true.
VARIANT_BOOL AsVariantBool(BOOL value) {
    return value ? VARIANT_TRUE : VARIANT_FALSE;
}

// An interface of an object the chart keeps for its whole life, with a reference added.
template <class I> HRESULT Hand(I* object, I** out) {
    // The pointer is written even when the object is null, so a caller that gets E_FAIL also finds
    // null and not an old value. The added reference is the caller's to release.
    if (out == nullptr)
        return E_POINTER;
    *out = object;
    if (object == nullptr)
        return E_FAIL;
    object->AddRef();
    return S_OK;
}

// A getter whose object has not joined the chart yet: no object, and the status given.
template <class I> HRESULT Without(I** out, HRESULT status) {
    // Writing null lets the caller test or release its pointer without looking at the status
    // first.
    if (out == nullptr)
        return E_POINTER;
    *out = nullptr;
    return status;
}

} // namespace

// ---- property setters ------------------------------------------------------------------------

void KvPlotvia::SetPlotType(LONG type) {
    // Setting the value already held leaves the control unmodified, so the host is not led to save
    // for nothing. The setters below begin with the same test.
    if (type == m_plotType)
        return;
    m_plotType = type; // read where it is used: trends attached from now on follow it
    SetModifiedFlag();
}

void KvPlotvia::SetOrientation(LONG orientation) {
    if (orientation == m_orientation)
        return;
    // Stored first, because ApplyOrientation reads the field and not an argument.
    m_orientation = orientation;
    ApplyOrientation();
    SetModifiedFlag();
}

// Value 1 puts the value axis vertical and the x axis horizontal, any other value the other way
// round; the grid exchanges its x and y division counts whenever the orientation differs from
// the one the axes were last given.
void KvPlotvia::ApplyOrientation() {
    const bool horizontal = m_orientation == kvcHorizontal;
    m_valueAxis.SetOrientation(horizontal ? 0 : 1);
    m_xAxis.SetOrientation(horizontal ? 1 : 0);
    // Setting the axis directions twice does no harm, but exchanging the counts twice would undo
    // the exchange. With 8 by 10 divisions, going from horizontal to vertical gives 10 by 8, and a
    // second call in the same orientation stops here.
    if (m_orientation == m_axesOrientation)
        return;
    m_axesOrientation = m_orientation;
    m_grid->SwapAxes();
}

void KvPlotvia::SetAllowSelection(BOOL allow) {
    // Any nonzero value counts as true, so it is reduced to TRUE before the comparison. Otherwise
    // a 2 would seem to differ from a stored 1 and mark the control modified.
    allow = allow ? TRUE : FALSE;
    if (allow == m_allowSelection)
        return;
    m_allowSelection = allow; // an existing selection stays
    SetModifiedFlag();
}

void KvPlotvia::ChangeAllowScooters(BOOL allow) {
    allow = allow ? TRUE : FALSE;
    if (allow == m_allowScooters)
        return;
    // The field must change first, as AttachScootersAsAllowed decides by it.
    m_allowScooters = allow;
    AttachScootersAsAllowed();
    SetModifiedFlag();
}

// The scooter manager joins the plot area (allowed) or leaves it with every scooter. Before the
// layout tree exists it joins later, when the window is created.
void KvPlotvia::AttachScootersAsAllowed() {
    // Leaving works with or without a tree, but joining needs the scooter band in place. When the
    // tree is missing nothing happens here, and AttachToTree reads m_allowScooters later.
    if (!m_allowScooters)
        m_scooters->SetChart(nullptr, nullptr);
    else if (m_treeAssembled)
        m_scooters->SetChart(this, &m_scooterBand);
}

void KvPlotvia::SetShowScales(BOOL show) {
    show = show ? TRUE : FALSE;
    if (show == m_showScales)
        return;
    // Only the visibility of the two axes changes; the margins that hold them keep their size.
    m_showScales = show;
    m_xAxis.SetVisible(show != FALSE);
    m_valueAxis.SetVisible(show != FALSE);
    SetModifiedFlag();
}

// ---- stored properties -----------------------------------------------------------------------

// Loading writes the fields; OnPropertiesLoaded then makes the control show them.
void KvPlotvia::DoPropExchange(CPropExchange* pPX) {
    // MAKELONG(0, 1) puts 1 in the high word and 0 in the low word, which is major version 1,
    // minor 0. The version and the base's properties come before the chart's own, and this
    // sequence must stay the same for saving and loading.
    ExchangeVersion(pPX, MAKELONG(0, 1));
    KvExtCOleControl::DoPropExchange(pPX);
    PX_Color(pPX, u"BackColor", m_backColorProperty, 0x02FFFFFF);
    // The border style belongs to the base class, so it passes through a local variable. On
    // saving, the local carries the current style out; only on loading is it handed back.
    short border = GetBorderStyle();
    PX_Short(pPX, u"BorderStyle", border, 0);
    if (pPX->IsLoading())
        SetBorderStyle(border);
    // From here on the defaults equal the initial values of the fields, so a property absent from
    // the stored data leaves what a new chart has. The fields are written directly, without the
    // setters, and nothing on screen changes yet.
    PX_Long(pPX, u"PlotType", m_plotType, kvcStandardChart);
    PX_Long(pPX, u"PlotOrientation", m_orientation, kvcHorizontal);
    PX_Bool(pPX, u"AllowSelection", m_allowSelection, FALSE);
    PX_Bool(pPX, u"AllowScooters", m_allowScooters, TRUE);
    PX_Bool(pPX, u"ShowScales", m_showScales, TRUE);
}

// The axes follow the loaded orientation and scale visibility as the setters would make them.
// Once the window exists the back colour and the scooter manager follow too (before, window
// creation applies them), so a loaded chart looks as it was saved.
void KvPlotvia::OnPropertiesLoaded() {
    // Loading has already overwritten m_orientation, so the old value cannot be compared any more.
    // ApplyOrientation compares with m_axesOrientation instead, and the grid's counts are
    // exchanged only if the loaded orientation is really new to the axes.
    ApplyOrientation();
    m_xAxis.SetVisible(m_showScales != FALSE);
    m_valueAxis.SetVisible(m_showScales != FALSE);
    if (m_treeAssembled) {
        // Both calls work from the loaded fields. ApplyBackColor translates the colour and passes
        // it on to the background, the layout and the axes.
        ApplyBackColor(m_backColorProperty);
        AttachScootersAsAllowed();
    }
    InvalidateChart();
}

void KvPlotvia::GetGridDivisions(LONG& x, LONG& y) const {
    // These are the counts that AttachToTree gives the grid for a horizontal chart; they are the
    // answer when there is no grid object.
    x = 8;
    y = 10;
    if (m_grid != nullptr) {
        m_grid->GetDivisionsX(&x);
        m_grid->GetDivisionsY(&y);
    }
}

// ---- IKvPlotvia ------------------------------------------------------------------------------

HRESULT KvPlotvia::XPlotvia::get_BackColor(OLE_COLOR* pVal) {
    return Answer(pVal, Outer()->m_backColorProperty);
}
HRESULT KvPlotvia::XPlotvia::put_BackColor(OLE_COLOR newVal) {
    Outer()->ApplyBackColor(newVal);
    return S_OK;
}
HRESULT KvPlotvia::XPlotvia::get_BorderStyle(SHORT* pVal) {
    return Answer(pVal, Outer()->GetBorderStyle());
}
HRESULT KvPlotvia::XPlotvia::put_BorderStyle(SHORT newVal) {
    // The base's status goes back to the host, so a refused style is reported; the other property
    // setters here return S_OK.
    return Outer()->SetBorderStyle(newVal);
}
HRESULT KvPlotvia::XPlotvia::get_PlotType(kvcChartTypeEnum* pVal) {
    return Answer(pVal, static_cast<kvcChartTypeEnum>(Outer()->m_plotType));
}
HRESULT KvPlotvia::XPlotvia::put_PlotType(kvcChartTypeEnum newVal) {
    Outer()->SetPlotType(newVal);
    return S_OK;
}
HRESULT KvPlotvia::XPlotvia::get_Orientation(kvcOrientationEnum* pVal) {
    return Answer(pVal, static_cast<kvcOrientationEnum>(Outer()->m_orientation));
}
HRESULT KvPlotvia::XPlotvia::put_Orientation(kvcOrientationEnum newVal) {
    Outer()->SetOrientation(newVal);
    return S_OK;
}
HRESULT KvPlotvia::XPlotvia::get_AllowSelection(VARIANT_BOOL* pVal) {
    return Answer(pVal, AsVariantBool(Outer()->m_allowSelection));
}
HRESULT KvPlotvia::XPlotvia::put_AllowSelection(VARIANT_BOOL newVal) {
    // Hosts pass VARIANT_TRUE as -1, so the test is for nonzero and not for equality with TRUE.
    Outer()->SetAllowSelection(newVal != 0);
    return S_OK;
}
HRESULT KvPlotvia::XPlotvia::get_AllowScooters(VARIANT_BOOL* pVal) {
    return Answer(pVal, AsVariantBool(Outer()->m_allowScooters));
}
HRESULT KvPlotvia::XPlotvia::put_AllowScooters(VARIANT_BOOL newVal) {
    Outer()->ChangeAllowScooters(newVal != 0);
    return S_OK;
}
HRESULT KvPlotvia::XPlotvia::get_ShowScales(VARIANT_BOOL* pVal) {
    return Answer(pVal, AsVariantBool(Outer()->m_showScales));
}
HRESULT KvPlotvia::XPlotvia::put_ShowScales(VARIANT_BOOL newVal) {
    Outer()->SetShowScales(newVal != 0);
    return S_OK;
}
HRESULT KvPlotvia::XPlotvia::get_ZoomLevel(LONG* pVal) {
    // The argument carries a question in as well as the answer out. With -9999 in it the result is
    // 1 or 0 for the Ctrl state; with any other value, for example 0, it is the zoom level. A C++
    // caller should therefore set the variable before the call.
    if (pVal == nullptr)
        return E_POINTER;
    *pVal = *pVal == kAskSelectionSpansPlot ? (Outer()->m_selectionSpansPlot ? 1 : 0)
                                            : Outer()->m_zoomLevel;
    return S_OK;
}
HRESULT KvPlotvia::XPlotvia::get_Grid(IKvTrendGrid** pVal) {
    // The model objects exist from the constructor on, so this and the getters below also work
    // before the window is created. A null object ends as a null pointer with E_FAIL in Hand.
    return Hand(Outer()->m_grid ? Outer()->m_grid->GetTrendGrid() : nullptr, pVal);
}
HRESULT KvPlotvia::XPlotvia::get_Trends(IKvTrends** pVal) {
    return Hand(Outer()->m_trends ? Outer()->m_trends->GetTrendsInterface() : nullptr, pVal);
}
HRESULT KvPlotvia::XPlotvia::get_Datasets(IKvDatasets** pVal) {
    KvDatasets* datasets = Outer()->m_datasets;
    return Hand(datasets ? datasets->GetDatasetsInterface() : nullptr, pVal);
}
HRESULT KvPlotvia::XPlotvia::get_Bars(IKvChartBars** pVal) {
    return Hand(Outer()->m_bars ? Outer()->m_bars->GetBarsInterface() : nullptr, pVal);
}
HRESULT KvPlotvia::XPlotvia::get_Annotations(IKvTrendAnnotations** pVal) {
    KvAnnotations* annotations = Outer()->m_annotations;
    return Hand(annotations ? annotations->GetAnnotationsInterface() : nullptr, pVal);
}
HRESULT KvPlotvia::XPlotvia::get_Scooters(IKvScooters** pVal) {
    KvPlotvia* chart = Outer();
    // The manager object exists even when scooters are not allowed, but it is then detached from
    // the chart, so the host gets null and E_FAIL instead of its interface.
    if (!chart->m_allowScooters)
        return Without(pVal, E_FAIL);
    return Hand(chart->m_scooters ? chart->m_scooters->GetScootersInterface() : nullptr, pVal);
}
HRESULT KvPlotvia::XPlotvia::get_TimeScale(IKvChartTimeScale** pVal) {
    return Hand(Outer()->m_timeScale ? Outer()->m_timeScale->GetChartTimeScale() : nullptr, pVal);
}
HRESULT KvPlotvia::XPlotvia::GetMargins(LONG* Left, LONG* Right, LONG* Top, LONG* Bottom) {
    // All four pointers are tested before any is written, so a failed call leaves the caller's
    // variables untouched.
    if (Left == nullptr || Right == nullptr || Top == nullptr || Bottom == nullptr)
        return E_POINTER;
    // LONG and int are different types in C++, so the int references of GetMarginValues cannot
    // bind to the caller's variables directly. Margins not chosen read as -1 until the window is
    // created and ApplyDefaultMargins measures them.
    int l = 0, r = 0, t = 0, b = 0;
    Outer()->GetMarginValues(l, r, t, b);
    *Left = l;
    *Right = r;
    *Top = t;
    *Bottom = b;
    return S_OK;
}
HRESULT KvPlotvia::XPlotvia::SetMargins(LONG Left, LONG Right, LONG Top, LONG Bottom) {
    // A negative value given before the window exists still means not chosen: after -1, 20, -1, -1
    // the right margin stays 20 and window creation measures the other three.
    Outer()->ApplyMargins(Left, Right, Top, Bottom); // margins are not stored: not modified
    return S_OK;
}
HRESULT KvPlotvia::XPlotvia::StartZoomMode() {
    Outer()->StartZoomMode();
    return S_OK;
}
HRESULT KvPlotvia::XPlotvia::Zoom(double Top, double Bottom, double Left, double Right) {
    // The values are percentages of the plot, with y counted from the bottom. The whole plot is
    // therefore Top 100, Bottom 0, Left 0, Right 100.
    Outer()->ZoomPercent(Top, Bottom, Left, Right);
    return S_OK;
}
// No levels (the default) or fewer: every level.
HRESULT KvPlotvia::XPlotvia::UnZoom(LONG NumLevels) {
    // At level 3, an argument of 0 or -1 goes out three levels and 2 goes out two. A larger one
    // such as 7 is passed on as it is, because UnZoomLevels itself stops at the outermost level.
    Outer()->UnZoomLevels(NumLevels > 0 ? NumLevels : Outer()->m_zoomLevel);
    return S_OK;
}
HRESULT KvPlotvia::XPlotvia::GetZoomAllowed(VARIANT_BOOL* pAllowed) {
    // Zooming and selecting share one test, so the answer is also false when AllowSelection is
    // off, at level 10, or on a plot type that cannot be selected.
    return Answer(pAllowed, AsVariantBool(Outer()->CanSelect()));
}
HRESULT KvPlotvia::XPlotvia::GetLastRtMouseTime(FILETIME* pTime) {
    // This and the two positions below come from fields that stay 0 until a right click has been
    // stored.
    return Answer(pTime, TicksToFileTime(Outer()->m_lastRtMouseTime));
}
HRESULT KvPlotvia::XPlotvia::GetLastRtMouseRelativeX(double* pX) {
    return Answer(pX, Outer()->m_lastRtMouseRelativeX);
}
HRESULT KvPlotvia::XPlotvia::GetLastRtMouseRelativeY(double* pY) {
    return Answer(pY, Outer()->m_lastRtMouseRelativeY);
}
HRESULT KvPlotvia::XPlotvia::AboutBox() {
    return E_NOTIMPL;
}
HRESULT KvPlotvia::XPlotvia::get_ToolTips(IKvToolTips** pVal) {
    KvToolTips* toolTips = Outer()->m_toolTips;
    // Tested here, ahead of Hand's own test, so that a call without an output pointer does not
    // touch the tool tips.
    if (pVal == nullptr)
        return E_POINTER;
    if (toolTips == nullptr)
        return Without(pVal, E_UNEXPECTED);
    // The tool tips are created in the constructor, before there is a window, so each request
    // passes on the current handle, which is null until the window exists.
    toolTips->SetOwnerWindow(Outer()->m_hWnd);
    return Hand(toolTips->GetToolTipsInterface(), pVal);
}
