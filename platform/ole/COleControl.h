// The base of an embeddable control: a child window in a host's window (its site) and an
// automation object in one. It offers what a control needs of its container: invalidation, the
// stock border style, the modified flag, property exchange, events to the host through a
// connection point, and the paint entries (the window's paint cycle and drawing into a device the
// container gives, as when printing).
//
// Life: the creator holds the first reference. The last release destroys the window and deletes
// the control. A derived control that is deleted directly must destroy its window in its own
// destructor first, so that no message reaches a half-destroyed object.
#pragma once

#include "platform/ole/CCmdTarget.h"
#include "platform/ole/CConnectionPoint.h"
#include "platform/ole/CPropExchange.h"
#include "platform/ole/CPropertyBag.h"
#include "platform/win/CWnd.h"

#include <memory>
#include <string>
#include <string_view>

class COleControl : public CWnd, public CCmdTarget {
public:
    // ---- construction -------------------------------------------------------------------
    COleControl();
    ~COleControl() override;

    // ---- the site -------------------------------------------------------------------------
    // Creates the control's window as a visible child of the container window at rect (client
    // coordinates of the container); the initial size is used when rect is empty.
    virtual BOOL CreateControlWindow(HWND container, const RECT& rect, UINT id = 0);
    // The control's rectangle in its container (kept up to date when the window moves).
    void GetRectInContainer(RECT& rect) const;
    void SetInitialSize(int cx, int cy);
    SIZE GetInitialSize() const { return m_initialSize; }

    // ---- identifiers: the primary dispatch interface and the event interface ----------------
    // Creates the event connection point; call once from the derived constructor.
    void InitializeIIDs(const IID* dispatchIID, const IID* eventsIID);
    const IID& GetDispatchIID() const { return m_dispatchIID; }

    // ---- invalidation ---------------------------------------------------------------------------
    // Invalidates rect (the whole control when null) when the window exists.
    void InvalidateControl(LPCRECT rect = nullptr, BOOL erase = TRUE);
    // Flicker-free activation: the next WM_PAINT validates the window without drawing.
    void SkipNextRepaint() { m_skipNextRepaint = true; }

    // ---- stock property BorderStyle: 0 none, 1 a single-line border (WS_BORDER) --------------
    short GetBorderStyle() const { return m_borderStyle; }
    // Values other than 0 and 1 are refused with E_INVALIDARG.
    HRESULT SetBorderStyle(short style);

    // ---- persistence ----------------------------------------------------------------------------
    void SetModifiedFlag(BOOL modified = TRUE) { m_modified = modified; }
    BOOL IsModified() const { return m_modified; }
    // Loads or saves the stored properties; the derived control exchanges them all, the stock
    // border style included (through GetBorderStyle / SetBorderStyle), after its version. The
    // base exchanges the platform's own state, which is nothing.
    virtual void DoPropExchange(CPropExchange* pPX);
    // The control's version as the stored property "_Version" (major in the high word).
    BOOL ExchangeVersion(CPropExchange* pPX, DWORD dwVersionDefault, BOOL bConvert = TRUE);
    // Writes every stored property into bag (emptied first); the control is then unmodified.
    HRESULT SaveProperties(CPropertyBag& bag);
    // Loads the stored properties from bag; a property the bag does not hold takes its default.
    // Every value is checked first: a name the control does not store, a value that does not
    // convert to its property's type or one its property refuses (CheckStoredProperty) answers
    // E_INVALIDARG, names the property in *error and changes nothing. After the load
    // OnPropertiesLoaded runs and the control is unmodified.
    HRESULT LoadProperties(const CPropertyBag& bag, std::string* error = nullptr);
    // Every stored property back to its default: a load from an empty bag.
    HRESULT ResetProperties();

    // ---- events ---------------------------------------------------------------------------------
    // Calls every connected event sink at once; the handlers have run when this returns.
    void FireEvent(DISPID dispid, const VARIANT* args, UINT count);
    CConnectionPoint* GetEventConnectionPoint() { return m_eventPoint.get(); }

    // ---- painting -------------------------------------------------------------------------------
    // The container asks for a drawing into its own device (printing): the device is marked as
    // printing and shifted so that the control's top-left lands at its position in the container.
    virtual void OnPaint(CDC* pDC);
    // Draws the control into pDC; bounds is the control's rectangle, invalid the part to draw.
    virtual void OnDraw(CDC* pDC, const RECT& bounds, const RECT& invalid);
    virtual void OnDrawMetafile(CDC* pDC, const RECT& bounds);

    static long GetLiveControlCount();

protected:
    // ---- window handlers ------------------------------------------------------------------------
    BOOL PreCreateWindow(CREATESTRUCTW& cs) override;
    // WM_PAINT: paint device, then OnDraw over the client rectangle.
    void OnPaint() override;
    void OnMove(int x, int y) override;
    void OnSize(UINT type, int cx, int cy) override;
    // The last release: destroys the window, then deletes the object.
    void OnFinalRelease() override;

    // The one-shot skip request of the paint cycle; cleared by the caller that honours it.
    bool TakeSkipNextRepaint();

    // ---- hooks of the stored properties ---------------------------------------------------------
    // Runs after DoPropExchange loaded the fields (LoadProperties, ResetProperties), so that the
    // control shows what they hold. The base does nothing.
    virtual void OnPropertiesLoaded();
    // False, with the reason in why, for a stored value its property cannot take. The base
    // refuses a BorderStyle other than 0 and 1; overrides call it for the names they do not know.
    virtual bool CheckStoredProperty(std::u16string_view name, const VARIANT& value,
                                     std::string& why);

private:
    void RememberPosition();

    RECT m_rectInContainer{};
    SIZE m_initialSize{100, 50};
    IID m_dispatchIID{};
    std::unique_ptr<CConnectionPoint> m_eventPoint;
    bool m_skipNextRepaint = false;
    short m_borderStyle = 0;
    BOOL m_modified = FALSE;

    static long s_liveControls;
};
