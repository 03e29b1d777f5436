/*
 * Starts and stops the chart module, and writes or removes its registry entries. InitInstance sets
 * up the base module, the strings, the resource module and the window messages, then installs the
 * type information provider if the library is already registered; ExitInstance takes down the
 * provider, the resource module and the messages. The single object from Get holds the message
 * identifiers, which the free functions at the end hand out. RegisterServer and UnregisterServer
 * are static and switch the same provider on and off around the registry work.
 */
#include "module/KvPlotviaApp.h"

#include "module/KvAutomationFactory.h"
#include "module/KvModuleStrings.h"
#include "module/KvPlotviaTypeLib.h"
#include "module/KvResourceLocator.h"
#include "module/KvTypeInfoCache.h"
#include "platform/ole/AfxOle.h"
#include "platform/win/WinModule.h"
#include "plotvia/OleAuto.h"

namespace {

// English, as the library's names are.
constexpr LCID kLibraryLocale = 9;

bool LibraryIsRegistered() {
    ITypeLib* library = nullptr;
    // Registration is tested by loading version 1.0; the reference this yields is given back at
    // once.
    if (FAILED(LoadRegTypeLib(LIBID_KvPlotvias, 1, 0, kLibraryLocale, &library)))
        return false;
    library->Release();
    return true;
}

HRESULT UpdateEveryClass(BOOL bRegister) {
    // The loop ends at the first factory that fails, so those before it keep their change and
    // those after it are not touched.
    for (KvAutomationFactory* factory : KvAutomationFactory::GetModuleFactories())
        if (!factory->UpdateRegistry(bRegister))
            return SELFREG_E_CLASS;
    return S_OK;
}

} // namespace

KvPlotviaApp& KvPlotviaApp::Get() {
    static KvPlotviaApp app;
    return app;
}

BOOL KvPlotviaApp::InitInstance() {
    if (m_resourceModule != nullptr) // started again without a stop
        ExitInstance();
    // The result is checked only after the strings and the resource module are set up, so a failed
    // start can still leave a resource module for ExitInstance to free.
    const BOOL started = COleControlModule::InitInstance();
    KvAddModuleStrings(m_hInstance);
    KvResourceLocator locator;
    if (SUCCEEDED(locator.LoadResourceModule(u"Plotvia"))) {
        // Without Detach the locator's destructor would free the module while it still serves as
        // the resource handle.
        m_resourceModule = locator.Detach();
        AfxSetResourceHandle(m_resourceModule);
    }
    if (!started)
        return FALSE;
    if (!RegisterScooterMessages()) {
        AfxMessageBox(u"Could Not Register Message Used For Graphics Communication.", MB_OK);
        return FALSE;
    }
    if (LibraryIsRegistered())
        KvTypeInfoCache::InstallAsProvider();
    return TRUE;
}

bool KvPlotviaApp::RegisterScooterMessages() {
    m_msgNeedScooterInfo = ::RegisterWindowMessageW(u"KVWM_NEEDSCOOTERINFO");
    m_msgAlertScooterContext = ::RegisterWindowMessageW(u"KVWM_ALERTSCOOTERCONTEXT");
    m_msgAlertScooterMoved = ::RegisterWindowMessageW(u"KVWM_ALERTSCOOTERMOVED");
    return m_msgNeedScooterInfo != 0 && m_msgAlertScooterContext != 0 &&
           m_msgAlertScooterMoved != 0;
}

// The module ends here, and its resource module with it.
int KvPlotviaApp::ExitInstance() {
    KvTypeInfoCache::UninstallAsProvider();
    // The handle is cleared before the library is freed, so that it does not refer to an unloaded
    // module.
    AfxSetResourceHandle(nullptr);
    if (m_resourceModule != nullptr)
        FreeLibrary(m_resourceModule);
    m_resourceModule = nullptr;
    m_msgNeedScooterInfo = m_msgAlertScooterContext = m_msgAlertScooterMoved = 0;
    return COleControlModule::ExitInstance();
}

HRESULT KvPlotviaApp::RegisterServer() {
    if (!AfxOleRegisterTypeLib(AfxGetInstanceHandle(), KvPlotviasLibrary().GetLibId()))
        return SELFREG_E_TYPELIB;
    const HRESULT hr = UpdateEveryClass(TRUE);
    if (SUCCEEDED(hr))
        KvTypeInfoCache::InstallAsProvider();
    return hr;
}

HRESULT KvPlotviaApp::UnregisterServer() {
    // The provider goes first, because its cache loads from the registration removed next.
    KvTypeInfoCache::UninstallAsProvider();
    if (!AfxOleUnregisterTypeLib(KvPlotviasLibrary().GetLibId(), 1, 0, 0))
        return SELFREG_E_TYPELIB;
    return UpdateEveryClass(FALSE);
}

UINT KvGetNeedScooterInfoMessage() {
    return KvPlotviaApp::Get().m_msgNeedScooterInfo;
}

UINT KvGetAlertScooterContextMessage() {
    return KvPlotviaApp::Get().m_msgAlertScooterContext;
}

UINT KvGetAlertScooterMovedMessage() {
    return KvPlotviaApp::Get().m_msgAlertScooterMoved;
}
