/*
 * Runs a chart control from construction to final release. The constructor makes the model objects
 * and listens to the time scale, but the layout tree is filled only when the window is created.
 * Teardown takes the tree apart first, then cuts the model objects' links to the chart, then
 * releases them. Tree nodes and background primitives are members of the chart, so they must leave
 * the collections before those could delete them. In between, changed margins, colours and looks
 * are stored, passed on to the tree and model objects, and shown by repainting.
 */
#include "control/KvPlotvia.h"

#include "control/KvChartFollow.h"

#include "axes/KvAnnotations.h"
#include "axes/KvTrendGrid.h"
#include "datasets/KvBars.h"
#include "datasets/KvDatasets.h"
#include "kvtime/KvTimeShared.h"
#include "module/KvPlotviaApp.h"
#include "platform/gdi/CDC.h"
#include "platform/ole/AfxOle.h"
#include "platform/win/CWnd.h"
#include "plots/KvScooters.h"
#include "render/KvControlPainter.h"
#include "render/KvStdFont.h"
#include "scales/KvTimeScale.h"
#include "tooltips/KvToolTips.h"
#include "trends/KvTrends.h"

namespace {
// Background rectangles are given in logical units, so they need no update when the window changes
// size.
constexpr RECT kWholeLogicalSpace{0, 0, 5000, 5000};
}

// ---- construction
// ---------------------------------------------------------------------------------

KvPlotvia::KvPlotvia() : m_backColorProperty(::GetSysColor(COLOR_BTNFACE)) {
    KvControlPainter::GetShared().ReloadLook();
    // The automation interface comes first: the first interface registered is the object's
    // identity.
    AddInterface<IKvPlotvia>(&m_xPlotvia);
    // The same part answers for IDispatch and IKvPlotvia, so a host gets one automation object
    // through either.
    AddInterface<IDispatch>(&m_xPlotvia);
    AddInterface<ISupportErrorInfo>(&m_xErrorInfo);
    AddInterface<IKvChartScaleEvents>(&m_xScaleEvents);
    AddInterface<IKvAxisTicks>(&m_xAxisTicks);
    AddInterface<IKvChartFollow>(&m_xChartFollow);
    m_follow = std::make_unique<KvChartFollow>(*this);
    InitializeIIDs(&IID_IKvPlotvia, &IID_IKvPlotviaEvents);
    SetInitialSize(150, 100);
    AfxOleLockApp();

    // The root is set here but stays without cells until OnCreate runs AttachToTree.
    m_layoutRoot.SetWindow(this);
    SetRoot(&m_layoutRoot);
    CreateModelObjects();
    // One entry for each zoom level; CanSelect stops at level 10.
    m_zoomStack.resize(10);
    m_timeConverter = KvTimeShared::AcquireConverter();
    m_timeSettings = KvTimeShared::AcquireSettings();
    ConnectToTimeScale();

    // The module registered the scooter protocol's messages at start-up.
    m_msgNeedScooterInfo = KvGetNeedScooterInfoMessage();
    m_msgAlertScooterContext = KvGetAlertScooterContextMessage();
    m_msgAlertScooterMoved = KvGetAlertScooterMovedMessage();
    m_trends->SetPlotBackColor(m_plotBackColor);
    m_trends->SetChart(this);
    m_datasets->SetChart(this);
    m_bars->SetChart(this);
    m_toolTips->SetChart(this);
}

// Model objects in their order: trends, bars, datasets, time scale, scooters, grid settings,
// annotations, tool tips.
void KvPlotvia::CreateModelObjects() {
    // These objects are reference counted: ReleaseModelObjects gives them up with ExternalRelease,
    // never with delete.
    m_trends = new KvTrends;
    m_bars = new KvBars;
    m_datasets = new KvDatasets;
    m_timeScale = new KvTimeScale;
    // The scooters take the time scale as an argument, so it has to exist before them.
    m_scooters = new KvScooters(m_timeScale);
    m_grid = new KvTrendGrid;
    m_annotations = new KvAnnotations;
    m_toolTips = new KvToolTips;
}

void KvPlotvia::ConnectToTimeScale() {
    try {
        m_timeScaleSource = m_timeScale->GetChartTimeScale();
        // This reference is given back in ReleaseModelObjects, after the event connection has been
        // cut.
        m_timeScaleSource->AddRef();
        // FALSE keeps the connection from holding a reference on the sink; otherwise the chart's
        // own time scale would keep the chart alive. The unadvise call must pass the same FALSE.
        AfxConnectionAdvise(m_timeScaleSource, IID_IKvChartScaleEvents,
                            static_cast<IUnknown*>(&m_xScaleEvents), FALSE, &m_scaleEventsCookie);
    } catch (...) {
        ::AfxMessageBox(u"Could not connect to scales", MB_OK);
    }
}

// The time axis follows the chart time scale.
HRESULT KvPlotvia::XScaleEvents::ValueChanged(IDispatch*) {
    Outer()->UpdateTimeAxis();
    Outer()->InvalidateChart();
    return S_OK;
}

// Only the axis is brought up to date here; unlike ValueChanged, this does not refresh the
// scooters or invalidate the whole chart.
HRESULT KvPlotvia::XScaleEvents::DisplayChanged(IDispatch*) {
    Outer()->UpdateTimeAxis();
    return S_OK;
}

// ---- window creation
// ------------------------------------------------------------------------------

int KvPlotvia::OnCreate(LPCREATESTRUCTW cs) {
    if (KvExtCOleControl::OnCreate(cs) == -1)
        return -1;
    AttachToTree();
    return 0;
}

// The order of the AddLayer calls sets the layer order in each cell. In the plot area the grid
// comes first, then the plot layers, then the centre annotations, and the scooter manager last.
// Everything attached here must be taken out again in DismantleTree.
void KvPlotvia::AttachToTree() {
    m_grid->AttachToControl(this); // the grid object becomes the plot area's first layer
    m_plotArea.AddLayer(&m_plotLayers);
    m_plotArea.AddLayer(&m_centreArea);
    m_annotations->AttachToControl(this);
    m_leftBand.AddLayer(&m_valueAxis);
    m_leftBand.AddLayer(&m_leftArea);
    m_bottomBand.AddLayer(&m_xAxis);
    m_bottomBand.AddLayer(&m_bottomArea);
    m_topBand.AddLayer(&m_topArea);
    m_topBand.AddLayer(&m_scooterBand);

    // Cells count from 0, row by row, while GetAreaObject counts areas from 1: the right area is
    // area 6 in cell 5. The top, left, centre and bottom areas share their cells with other
    // layers, so there the band or plot area is attached and not the area itself.
    m_layoutRoot.AttachCell(&m_plotArea, 4);
    m_layoutRoot.AttachCell(&m_leftBand, 3);
    m_layoutRoot.AttachCell(&m_bottomBand, 7);
    m_layoutRoot.AttachCell(&m_topBand, 1);
    m_layoutRoot.AttachCell(&m_rightArea, 5);
    m_layoutRoot.AttachCell(&m_topRightArea, 2);
    m_layoutRoot.AttachCell(&m_topLeftArea, 0);
    m_layoutRoot.AttachCell(&m_bottomRightArea, 8);
    m_layoutRoot.AttachCell(&m_bottomLeftArea, 6);
    m_layoutRoot.SetCellBorderStyle(4, 5, true);
    m_layoutRoot.SetCellBorderVisible(4, true);

    ApplyDefaultMargins();
    // The axes and the grid follow the orientation the control holds (set or loaded before).
    m_grid->SetAllDivisions(8, 10, 4, 5);
    m_axesOrientation = kvcHorizontal;
    ApplyOrientation();
    if (m_allowScooters)
        m_scooters->SetChart(this, &m_scooterBand); // the manager: the plot area's last layer

    UpdateBackgroundFill();
    COLORREF back = 0;
    ::OleTranslateColor(m_backColorProperty, nullptr, &back);
    m_backgroundRect.SetColor(back);
    m_backgroundRect.SetRect(kWholeLogicalSpace);
    // At the head of the list the fill lies beneath whatever else the graphic holds. The selection
    // rectangle is added at the other end, so it comes after the plot background.
    m_layoutRoot.GetGraphic()->AddPrimitiveHead(&m_backgroundRect);
    SetPlotBackColor(m_plotBackColor);
    m_plotBackgroundRect.SetRect(kWholeLogicalSpace);
    m_plotArea.GetGraphic()->AddPrimitiveHead(&m_plotBackgroundRect);
    m_plotArea.GetGraphic()->AddPrimitive(&m_selectionRect);
    ApplyBackColor(m_backColorProperty);
    // From here on DismantleTree has work to do; while the flag is false it returns at once.
    m_treeAssembled = true;
    UpdateTimeAxis();
}

// Margins the host has not chosen fit the text "888888" in the standard font.
void KvPlotvia::ApplyDefaultMargins() {
    // If no desktop device is available the size stays 0 x 0, and the margins fall back to 5 and 4
    // pixels.
    SIZE text{};
    CWnd* desktop = CWnd::GetDesktopWindow();
    if (CDC* dc = desktop ? desktop->GetDC() : nullptr) {
        CFont* old = dc->SelectObject(static_cast<CFont*>(GetStdFont()));
        text = dc->GetTextExtent(u"888888", 6);
        // The old font goes back before the device is released, so the device does not keep the
        // chart's font selected.
        dc->SelectObject(old);
        desktop->ReleaseDC(dc);
    }
    // Negative means not chosen, so a margin of 0 set by the host is kept. With a text of 42 x 13,
    // the unset margins become 47 left and right and 17 top and bottom. ApplyMargins then stores
    // these, so creating the window again does not measure anew.
    int left = m_marginLeft < 0 ? text.cx + 5 : m_marginLeft;
    int right = m_marginRight < 0 ? text.cx + 5 : m_marginRight;
    int top = m_marginTop < 0 ? text.cy + 4 : m_marginTop;
    int bottom = m_marginBottom < 0 ? text.cy + 4 : m_marginBottom;
    ApplyMargins(left, right, top, bottom);
}

// ---- slots
// ------------------------------------------------------------------------------------------

KvOverlayCollection* KvPlotvia::GetPlotLayers() {
    return &m_plotLayers;
}

// The scooters' bubbles follow whatever changed.
void KvPlotvia::InvalidateChart(const RECT* rect) {
    if (m_scooters)
        m_scooters->RefreshAll();
    InvalidateControl(rect, TRUE);
}

HRESULT KvPlotvia::QueryChartInterface(REFIID iid, void** ppv) {
    if (!ppv)
        return E_POINTER;
    // The pointer goes out just as FindChartInterface returned it; no reference is added here.
    if (void* p = FindChartInterface(iid)) {
        *ppv = p;
        return S_OK;
    }
    return ExternalQueryInterface(&iid, ppv);
}

ULONG KvPlotvia::AddRefChart() {
    return ExternalAddRef();
}
ULONG KvPlotvia::ReleaseChart() {
    return ExternalRelease();
}
// Null means no additional interface, which sends QueryChartInterface on to the control's own map.
// A derived control overrides this to put its interfaces first.
void* KvPlotvia::FindChartInterface(REFIID) {
    return nullptr;
}

// ---- margins and colours
// ----------------------------------------------------------------------------

void KvPlotvia::ApplyMargins(int left, int right, int top, int bottom) {
    // Comparing first means an unchanged margin never reaches the layout. The modified flag is
    // left alone, so OnDraw can change a margin for one print without marking the control as
    // changed.
    if (left != m_marginLeft) {
        m_marginLeft = left;
        m_layoutRoot.SetLeftMargin(left);
    }
    if (right != m_marginRight) {
        m_marginRight = right;
        m_layoutRoot.SetRightMargin(right);
    }
    if (top != m_marginTop) {
        m_marginTop = top;
        m_layoutRoot.SetTopMargin(top);
    }
    if (bottom != m_marginBottom) {
        m_marginBottom = bottom;
        m_layoutRoot.SetBottomMargin(bottom);
    }
}

// A margin the host has not chosen reads as -1 until the window has been created.
void KvPlotvia::GetMarginValues(int& left, int& right, int& top, int& bottom) const {
    left = m_marginLeft;
    right = m_marginRight;
    top = m_marginTop;
    bottom = m_marginBottom;
}

// The property keeps the colour as the host gave it, so a system colour stays symbolic, while the
// primitives and axes get the translated RGB value. It must be stored before UpdateBackgroundFill,
// which reads it.
void KvPlotvia::ApplyBackColor(OLE_COLOR color) {
    COLORREF device = 0;
    ::OleTranslateColor(color, nullptr, &device);
    m_backColorProperty = color;
    m_backgroundRect.SetColor(device);
    UpdateBackgroundFill();
    m_layoutRoot.SetBackColor(device, false);
    m_valueAxis.SetBackColor(device, false);
    m_xAxis.SetBackColor(device, false);
    if (m_hWnd)
        Invalidate(TRUE);
    SetModifiedFlag();
}

// This is a display switch only: neither the BackColor property nor the modified flag changes.
void KvPlotvia::ShowBackColor(bool show) {
    m_showBackColor = show;
    UpdateBackgroundFill();
    if (m_hWnd)
        Invalidate(TRUE);
}

void KvPlotvia::UpdateBackgroundFill() {
    const OLE_COLOR c = m_backColorProperty;
    // The button face counts as default both as a system colour index, 0x8000000F, and as the
    // plain RGB value it has at the moment.
    const bool isDefault =
        c == 0x02FFFFFF || c == (0x80000000u | COLOR_BTNFACE) || c == ::GetSysColor(COLOR_BTNFACE);
    // Mode 0 paints BackColor, mode 1 leaves the background to the theme. An RGB red with the
    // switch on gives 0; the same red with it off, or a default colour, gives 1.
    m_backgroundRect.SetFillMode(m_showBackColor && !isDefault ? 0 : 1);
}

// One call keeps the base class, the background rectangle, the trends, the datasets and the
// scooter bubbles on the same colour, so set it here and not on one of them alone.
void KvPlotvia::SetPlotBackColor(COLORREF color) {
    m_plotBackColor = color;
    KvExtCOleControl::SetBackColor(color, false);
    m_plotBackgroundRect.SetColor(color);
    if (m_trends)
        m_trends->SetPlotBackColor(color);
    if (m_datasets)
        m_datasets->SetPlotBackColor(color);
    if (m_scooters)
        m_scooters->SetBubbleColor(color);
    if (m_hWnd)
        Invalidate(TRUE);
    SetModifiedFlag();
}

// ---- the layout tree
// --------------------------------------------------------------------------------

KvStdDrawObject* KvPlotvia::GetAreaObject(int area) {
    KvStdDrawObject* areas[9] = {&m_topLeftArea,    &m_topArea,    &m_topRightArea,
                                 &m_leftArea,       &m_centreArea, &m_rightArea,
                                 &m_bottomLeftArea, &m_bottomArea, &m_bottomRightArea};
    // The check must precede the lookup, because area - 1 indexes the table directly: 1 gives the
    // first entry, 9 the last, and 0 or 10 gives null.
    if (area < 1 || area > 9)
        return nullptr;
    return areas[area - 1];
}

void KvPlotvia::ClearAnnotations() {
    for (int area = 1; area <= 9; ++area)
        GetAreaObject(area)->GetGraphic()->DeleteAll();
    m_imageCache.clear(); // no primitive shows a cached picture any more
    InvalidateChart();
}

// The cache still owns the picture; the pointer is good until ClearAnnotations empties the cache.
ImageHolder* KvPlotvia::FindImage(const std::u16string& key) {
    auto it = m_imageCache.find(key);
    return it == m_imageCache.end() ? nullptr : it->second.get();
}

// The first picture kept under a key wins. A second holder for that key is destroyed on return, so
// callers must go on with the returned pointer and not the one they passed in.
ImageHolder* KvPlotvia::KeepImage(const std::u16string& key, std::unique_ptr<ImageHolder> holder) {
    std::unique_ptr<ImageHolder>& slot = m_imageCache[key];
    if (!slot)
        slot = std::move(holder);
    return slot.get();
}

// Orientation 1 has x on m_xAxis and y on m_valueAxis; with any other value the two change places.
// SetYDivisions makes the opposite choice.
void KvPlotvia::SetXDivisions(int count) {
    (m_orientation == 1 ? m_xAxis : m_valueAxis).SetLabelCount(count);
}

void KvPlotvia::SetYDivisions(int count) {
    (m_orientation == 1 ? m_valueAxis : m_xAxis).SetLabelCount(count);
}

// ---- messages and painting
// ----------------------------------------------------------------------------

LRESULT KvPlotvia::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == KVWM_THEMECHANGED) {
        OnThemeChanged(lParam);
        return 0;
    }
    if (message == KVWM_SHOWBACKCOLOR) {
        ShowBackColor(wParam != 0);
        return 0;
    }
    // Only the follower's own timer is taken; other timers go on to OnChartMessage and the base
    // class.
    if (message == WM_TIMER && wParam == KvChartFollow::kTimerId) {
        m_follow->OnTimer();
        return 0;
    }
    LRESULT result = 0;
    if (OnChartMessage(message, wParam, lParam, result))
        return result;
    return KvExtCOleControl::WindowProc(message, wParam, lParam);
}

void KvPlotvia::OnMouseMove(UINT flags, CPoint point) {
    // Margins and window size can change between moves, so the tool tips get the current plot
    // rectangle before each tracking call.
    if (m_toolTips) {
        RECT plot{};
        m_plotArea.GetClientRect(plot);
        m_toolTips->SetPlotRect(plot);
        m_toolTips->TrackMouse(m_hWnd);
    }
    KvExtCOleControl::OnMouseMove(flags, point);
}

void KvPlotvia::OnThemeChanged(LPARAM look) {
    // The look has to change first, since setting the grid colour again maps it through the
    // current look. RDW_UPDATENOW then repaints before the message returns.
    KvControlPainter::GetShared().SetLook(static_cast<DWORD>(look));
    OLE_COLOR gridColor = 0;
    m_grid->GetGridColor(&gridColor);
    m_grid->SetGridColor(gridColor); // maps it to the new look again
    RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
}

void KvPlotvia::BeforePaint() {
    if (m_trends != nullptr)
        m_trends->RefreshViews();
}

void KvPlotvia::OnPrintClient(CDC* pDC, UINT flags) {
    if (pDC != nullptr && m_trends != nullptr)
        m_trends->RefreshViews(true);
    KvExtCOleControl::OnPrintClient(pDC, flags);
}

void KvPlotvia::OnDraw(CDC* pDC, const RECT& bounds, const RECT& invalid) {
    if (!m_hWnd)
        return;
    RECT client;
    GetClientRect(&client);
    // Screen drawing, and prints of controls up to 1000 pixels wide, use the margins as they are.
    if (!pDC->IsPrinting() || client.right - client.left <= 1000) {
        KvExtCOleControl::OnDraw(pDC, bounds, invalid);
        return;
    }
    // ApplyMargins overwrites the members, so the values are copied first and put back after
    // drawing. On a 1200 pixel wide control a right margin of 47 prints as 71 and is 47 again
    // afterwards.
    int left = m_marginLeft, right = m_marginRight, top = m_marginTop, bottom = m_marginBottom;
    ApplyMargins(left, right + 24, top, bottom);
    KvExtCOleControl::OnDraw(pDC, bounds, invalid);
    ApplyMargins(left, right, top, bottom);
}

// ---- destruction
// --------------------------------------------------------------------------------------

void KvPlotvia::OnDestroy() {
    // The tree comes apart before the base class handles the destruction.
    DismantleTree();
    KvExtCOleControl::OnDestroy();
}

// Takes every embedded object out of the tree, so that no collection deletes a member.
void KvPlotvia::DismantleTree() {
    // Both OnDestroy and the destructor come here, so the second call must do nothing.
    if (!m_treeAssembled)
        return;
    m_treeAssembled = false;
    // The annotation primitives are deleted while their areas are still in place; what follows
    // only detaches members.
    ClearAnnotations();
    for (KvStdDrawObject* o :
         {static_cast<KvStdDrawObject*>(&m_xAxis), static_cast<KvStdDrawObject*>(&m_valueAxis),
          static_cast<KvStdDrawObject*>(&m_plotArea), static_cast<KvStdDrawObject*>(&m_leftBand),
          static_cast<KvStdDrawObject*>(&m_bottomBand), static_cast<KvStdDrawObject*>(&m_topBand),
          &m_rightArea, &m_topRightArea, &m_topLeftArea, &m_bottomRightArea, &m_bottomLeftArea})
        m_layoutRoot.DetachChild(o);
    m_layoutRoot.GetGraphic()->RemovePrimitive(&m_backgroundRect);
    m_plotArea.RemoveLayer(&m_plotLayers);
    m_plotArea.RemoveLayer(&m_centreArea);
    // RemoveAll, unlike the DeleteAll used for annotations, does not delete: the plot background
    // and the selection rectangle listed here are members.
    m_plotArea.GetGraphic()->RemoveAll();
    m_leftBand.RemoveLayer(&m_leftArea);
    m_bottomBand.RemoveLayer(&m_bottomArea);
    m_topBand.RemoveLayer(&m_topArea);
    m_topBand.RemoveLayer(&m_scooterBand);
    m_leftBand.RemoveLayer(&m_valueAxis);
    m_bottomBand.RemoveLayer(&m_xAxis);
}

// A host may still hold references to these objects after the chart is gone, so they must forget
// the chart before ReleaseModelObjects drops the chart's own references. The time scale is absent
// because its link is the event connection, which is cut there.
void KvPlotvia::DetachModelObjects() {
    if (m_trends)
        m_trends->SetChart(nullptr);
    if (m_datasets)
        m_datasets->SetChart(nullptr);
    if (m_bars)
        m_bars->SetChart(nullptr);
    if (m_scooters)
        m_scooters->SetChart(nullptr, nullptr);
    if (m_grid)
        m_grid->AttachToControl(nullptr);
    if (m_annotations)
        m_annotations->AttachToControl(nullptr);
    if (m_toolTips)
        m_toolTips->SetChart(nullptr);
}

void KvPlotvia::ReleaseModelObjects() {
    // The connection is cut while the source is still referenced. The sink is a member of the
    // chart, so a time scale that outlived it would otherwise call into freed memory.
    if (m_scaleEventsCookie != 0 && m_timeScaleSource)
        AfxConnectionUnadvise(m_timeScaleSource, IID_IKvChartScaleEvents,
                              static_cast<IUnknown*>(&m_xScaleEvents), FALSE, m_scaleEventsCookie);
    m_scaleEventsCookie = 0;
    // The converter and settings are shared, so they go back through KvTimeShared, which handed
    // them out in the constructor.
    KvTimeShared::ReleaseConverter(m_timeConverter);
    KvTimeShared::ReleaseSettings(m_timeSettings);
    if (m_timeScaleSource)
        m_timeScaleSource->Release();
    m_timeScaleSource = nullptr;
    if (m_timeScale)
        m_timeScale->ExternalRelease();
    m_timeScale = nullptr;
    if (m_trends)
        m_trends->ExternalRelease();
    m_trends = nullptr;
    if (m_bars)
        m_bars->ExternalRelease();
    m_bars = nullptr;
    if (m_datasets)
        m_datasets->ExternalRelease();
    m_datasets = nullptr;
    if (m_scooters)
        m_scooters->ExternalRelease();
    m_scooters = nullptr;
    if (m_grid)
        m_grid->ExternalRelease();
    m_grid = nullptr;
    if (m_annotations)
        m_annotations->ExternalRelease();
    m_annotations = nullptr;
    if (m_toolTips)
        m_toolTips->ExternalRelease();
    m_toolTips = nullptr;
}

KvPlotvia::~KvPlotvia() {
    // Destroying the window runs OnDestroy, which normally dismantles the tree; the call below
    // covers a window that is already gone.
    if (m_hWnd)
        DestroyWindow();
    DismantleTree();
    DetachModelObjects();
    // The root is a member of this class and dies before the base class does, so the base must not
    // keep a pointer to it.
    SetRoot(nullptr);
    ReleaseModelObjects();
    // Matches the AfxOleLockApp of the constructor and comes last, so the module stays locked
    // throughout the teardown.
    AfxOleUnlockApp();
}

void KvPlotvia::OnFinalRelease() {
    if (m_finalReleaseDone)
        return;
    // Set before the base call, because references taken and released during teardown can bring
    // the count to zero again, and because the object may no longer exist when that call returns.
    m_finalReleaseDone = true;
    KvExtCOleControl::OnFinalRelease();
}
