// The chart module: start-up, self-registration into the registry, the type library, and the
// creatable classes made by their programmatic identifiers from the registry it wrote.
#include "module/KvPlotviaApp.h"

#include "module/KvPlotviaTypeLib.h"
#include "platform/gdi/PixelSurface.h"
#include "platform/ole/AfxOle.h"
#include "platform/ole/CCmdTarget.h"
#include "platform/sys/Locale.h"
#include "platform/sys/Registry.h"
#include "platform/sys/RegistryStore.h"
#include "platform/sys/WideText.h"
#include "platform/win/Platform.h"
#include "platform/win/WinModule.h"
#include "plotvia/IKvChartBar.h"
#include "plotvia/IKvChartBars.h"
#include "plotvia/IKvHistogram.h"
#include "plotvia/PlotviaHost.h"
#include "plotvia/PlotviaPtr.h"

#include <gtest/gtest.h>

#include <set>

namespace {

// Takes the chart module from start-up through self-registration to object creation, against a
// registry held in memory. The fixture sets the registry store, the locale and an empty message
// box record; the tests start the module themselves, because one of them must write a setting
// first, and TearDown stops it. DllRegisterServer has to run before a programmatic identifier is
// resolved or the type library is loaded, since both are looked up in the entries it writes. Small
// helpers read those entries back for comparison.
struct Module : ::testing::Test {
    void SetUp() override {
        RegistryStore::Instance().UseMemory();
        SetLocaleOverride("en_US");
        ClearRecordedMessageBoxes();
    }
    void TearDown() override {
        PlotviaStop();
        SetLocaleOverride(nullptr);
    }
};

// A text value under the classes root; "-" when the key or value is missing.
std::u16string ClassesText(const std::u16string& key, LPCWSTR name = nullptr) {
    // The "-" result keeps a missing value apart from one that is present but empty, a difference
    // the registration test relies on for the Control and Insertable keys.
    HKEY h = nullptr;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS)
        return u"-";
    WCHAR buffer[512];
    // The size is counted in bytes: it goes in as the buffer's capacity and comes back as the
    // length of the data, hence the division by sizeof(WCHAR) below. A value longer than 512
    // characters makes the query fail and so reads as "-".
    DWORD size = sizeof buffer;
    DWORD type = 0;
    const LSTATUS status =
        RegQueryValueExW(h, name, nullptr, &type, reinterpret_cast<LPBYTE>(buffer), &size);
    // The key is closed before the status is judged, so the failing path releases it too.
    RegCloseKey(h);
    if (status != ERROR_SUCCESS || type != REG_SZ)
        return u"-";
    std::u16string text(buffer, size / sizeof(WCHAR));
    // Registry data may include its terminating zero in the size. The text "1.0" stored with it
    // comes back as four characters, and the extra one would make the comparison with a plain
    // literal fail.
    while (!text.empty() && text.back() == 0)
        text.pop_back();
    return text;
}

std::u16string ClassKey(REFCLSID clsid) {
    return u"CLSID\\" + GuidToString(clsid);
}

// A failed lookup is recorded as a test failure but does not stop the caller, because a fatal
// assertion cannot be used in a function that returns a value.
CLSID ClassOf(LPCOLESTR progID) {
    CLSID clsid{};
    EXPECT_EQ(CLSIDFromProgID(progID, &clsid), S_OK);
    return clsid;
}

} // namespace

TEST_F(Module, StartRegistersTheScooterMessagesOrFailsWithItsBox) {
    ASSERT_TRUE(PlotviaStart("headless"));
    // Registering the same text again returns the number it already has, so these calls give the
    // expected values without knowing them in advance.
    EXPECT_EQ(KvGetNeedScooterInfoMessage(), RegisterWindowMessageW(u"KVWM_NEEDSCOOTERINFO"));
    EXPECT_EQ(KvGetAlertScooterContextMessage(),
              RegisterWindowMessageW(u"KVWM_ALERTSCOOTERCONTEXT"));
    EXPECT_EQ(KvGetAlertScooterMovedMessage(), RegisterWindowMessageW(u"KVWM_ALERTSCOOTERMOVED"));
    EXPECT_NE(KvGetNeedScooterInfoMessage(), KvGetAlertScooterMovedMessage());
    EXPECT_TRUE(GetRecordedMessageBoxes().empty());
    PlotviaStop();
    // Stopping clears the message numbers, so a later start cannot be mistaken for one that kept
    // the old values.
    EXPECT_EQ(KvGetNeedScooterInfoMessage(), 0u);

    // The module registers three messages, and each round makes a different one of the three
    // registrations fail. Every failure has to end in the same single message box and a false
    // result.
    for (int failing = 1; failing <= 3; ++failing) {
        SCOPED_TRACE(failing);
        ClearRecordedMessageBoxes();
        // Only the platform is started here, not the module, so that the fault is in place before
        // InitInstance is called directly.
        ASSERT_TRUE(PlatformStart("headless"));
        PlatformInjectFault(PlatformFault::RegisterWindowMessage, failing);
        EXPECT_FALSE(KvPlotviaApp::Get().InitInstance());
        ASSERT_EQ(GetRecordedMessageBoxes().size(), 1u);
        EXPECT_EQ(GetRecordedMessageBoxes()[0].text,
                  u"Could Not Register Message Used For Graphics Communication.");
        EXPECT_EQ(GetRecordedMessageBoxes()[0].type, static_cast<UINT>(MB_OK));
        // The failed start is followed by the normal exit call, so the next round begins from a
        // stopped module.
        KvPlotviaApp::Get().ExitInstance();
    }
}

TEST_F(Module, RegistrationWritesEveryClassOfTheModuleAndRemovesThemAgain) {
    ASSERT_TRUE(PlotviaStart("headless"));
    ASSERT_EQ(DllRegisterServer(), S_OK);

    const std::u16string apartment = u"Apartment";
    for (LPCOLESTR progID :
         {u"Norvane.Plotvia.1", u"Norvane.ChartBar.1", u"Norvane.ChartBars.1", u"Norvane.Dataset.1",
          u"Norvane.HistogramInfo.1", u"Norvane.ChartScale.1", u"Norvane.ChartTimeScale.1",
          u"Norvane.Trend.1", u"Norvane.Markers.1", u"Norvane.ToolTips.1"}) {
        // The identifiers are plain ASCII in 16-bit characters, so narrowing them one by one loses
        // nothing; the result only labels a failure.
        SCOPED_TRACE(std::string(progID, progID + std::char_traits<char16_t>::length(progID)));
        // The lookup goes from programmatic identifier to class and then back again, which proves
        // that both entries name each other and that the class key belongs to this identifier.
        const std::u16string clsid = ClassesText(std::u16string(progID) + u"\\CLSID");
        ASSERT_NE(clsid, u"-");
        const std::u16string key = u"CLSID\\" + clsid;
        EXPECT_EQ(ClassesText(key + u"\\ProgID"), progID);
        EXPECT_EQ(ClassesText(key + u"\\InprocServer32", u"ThreadingModel"), apartment);
        // The unnamed value holds the path from which COM loads the class, so it must be this
        // module's own file; the threading model above is a named value of the same key.
        EXPECT_EQ(ClassesText(key + u"\\InprocServer32"), GetModulePath(AfxGetInstanceHandle()));
    }
    // Other components register themselves.
    EXPECT_EQ(ClassesText(u"Norvane.SampleSource.1\\CLSID"), u"-");

    const std::u16string control = ClassKey(CLSID_KvPlotvia);
    EXPECT_EQ(ClassesText(control), u"Plotvia Chart Control"); // string 1
    // An empty text means the key exists with an empty value, whereas "-" on the next line means
    // there is no such entry.
    EXPECT_EQ(ClassesText(control + u"\\Control"), u"");
    EXPECT_EQ(ClassesText(control + u"\\Insertable"), u"-");
    // The status bits are stored as decimal text: 0x20000 is 131072 and 0x191 is 401, together
    // 131473.
    EXPECT_EQ(ClassesText(control + u"\\MiscStatus\\1"), u"131473"); // 0x20191
    EXPECT_EQ(ClassesText(control + u"\\TypeLib"), GuidToString(LIBID_KvPlotvias));
    EXPECT_EQ(ClassesText(control + u"\\Version"), u"1.0");
    EXPECT_EQ(ClassesText(control + u"\\ToolboxBitmap32"),
              GetModulePath(AfxGetInstanceHandle()) + u", 1");
    // A category is declared by the presence of its key, so the text below it is empty; "-" would
    // mean the class does not claim the category.
    for (REFGUID category : {CATID_SafeForScripting, CATID_SafeForInitializing})
        EXPECT_EQ(ClassesText(control + u"\\Implemented Categories\\" + GuidToString(category)),
                  u"");
    const std::u16string library = u"TypeLib\\" + GuidToString(LIBID_KvPlotvias) + u"\\1.0";
    EXPECT_EQ(ClassesText(library), u"KvPlotvias");

    // Removal has to cover the programmatic identifiers, the class keys and the type library, so
    // one or more of each is looked up again.
    ASSERT_EQ(DllUnregisterServer(), S_OK);
    EXPECT_EQ(ClassesText(u"Norvane.Plotvia.1\\CLSID"), u"-");
    EXPECT_EQ(ClassesText(u"Norvane.Trend.1\\CLSID"), u"-");
    EXPECT_EQ(ClassesText(control), u"-");
    EXPECT_EQ(ClassesText(library), u"-");
    EXPECT_EQ(DllUnregisterServer(), SELFREG_E_TYPELIB); // nothing left to remove
}

TEST_F(Module, TheUserTypeNameComesFromTheResourceModuleInTheUsersLanguage) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Brennick\\Tellor Localization", 0,
                              nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    // The setting is hexadecimal text without a prefix: 407 is the German locale 0x407. It must be
    // in the registry before the module starts, because the resource module is already chosen when
    // PlotviaStart returns.
    const std::u16string german = u"407";
    // The byte count includes the terminating zero: three digits and the zero make 4 characters,
    // or 8 bytes.
    RegSetValueExW(key, u"Locale", 0, REG_SZ, reinterpret_cast<const BYTE*>(german.c_str()),
                   static_cast<DWORD>((german.size() + 1) * 2));
    RegCloseKey(key);
    ASSERT_TRUE(PlotviaStart("headless")); // Plotvia_DE.dll lies next to this program
    ASSERT_NE(KvPlotviaApp::Get().m_resourceModule, nullptr);
    ASSERT_EQ(DllRegisterServer(), S_OK);
    EXPECT_EQ(ClassesText(ClassKey(CLSID_KvPlotvia)), u"Plotvia-Diagrammsteuerelement");
}

TEST_F(Module, TheTypeLibraryListsTheObjectModel) {
    ASSERT_TRUE(PlotviaStart("headless"));
    ITypeLib* library = nullptr;
    // The same request is made before and after registration, so the later success can only come
    // from the entries that DllRegisterServer wrote.
    EXPECT_EQ(LoadRegTypeLib(LIBID_KvPlotvias, 1, 0, 9, &library), TYPE_E_LIBNOTREGISTERED);
    ASSERT_EQ(DllRegisterServer(), S_OK);
    ASSERT_EQ(LoadRegTypeLib(LIBID_KvPlotvias, 1, 0, 9, &library), S_OK);
    std::set<std::u16string> names;
    for (UINT k = 0; k < library->GetTypeInfoCount(); ++k) {
        ITypeInfo* info = nullptr;
        ASSERT_EQ(library->GetTypeInfo(k, &info), S_OK);
        BSTR name = nullptr;
        ASSERT_EQ(info->GetDocumentation(-1, &name, nullptr, nullptr, nullptr), S_OK);
        // The name is copied into the set before its BSTR is freed; the caller owns that string.
        names.insert(BstrToU16(name));
        SysFreeString(name);
        ITypeLib* containing = nullptr;
        // 99 is a start value that would remain visible if the call did not write the index.
        UINT index = 99;
        ASSERT_EQ(info->GetContainingTypeLib(&containing, &index), S_OK);
        EXPECT_EQ(containing, library);
        EXPECT_EQ(index, k);
        // GetContainingTypeLib hands out a counted reference, so each pass gives back both this
        // one and the type information's own.
        containing->Release();
        info->Release();
    }
    // A set keeps a name once, so a count of 1 proves presence and would not reveal a duplicate.
    for (const char16_t* expected :
         {u"IKvPlotvia", u"IKvPlotviaEvents", u"IKvTrends", u"IKvTrend", u"IKvTrendStatistics",
          u"IKvChartScale", u"IKvChartScaleEvents", u"IKvChartTimeScale", u"IKvTrendGrid",
          u"IKvTrendAnnotations", u"IKvScooters", u"IKvTrendMarkers", u"IKvToolTips",
          u"IKvTagDataColors"})
        EXPECT_EQ(names.count(expected), 1u) << Utf8FromWide(expected);
    EXPECT_EQ(names.count(u"IKvMemorySampleSource"), 0u); // another component's
    library->Release();
}

// A host that knows only the identifiers: the registry written by the module's own registration
// names the classes, and the control made from it works like any other.
TEST_F(Module, ClassesAreCreatedByIdentifierFromTheRegistryTheModuleWrote) {
    ASSERT_TRUE(PlotviaStart("headless"));
    ASSERT_EQ(DllRegisterServer(), S_OK);
    HWND host = PlotviaCreateHostWindow(320, 240);

    const CLSID controlClass = ClassOf(u"Norvane.Plotvia.1");
    EXPECT_EQ(GuidToString(controlClass), ClassesText(u"Norvane.Plotvia.1\\CLSID"));
    PlotviaPtr<IUnknown> control;
    ASSERT_EQ(CoCreateInstance(controlClass, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                               reinterpret_cast<void**>(control.Out())),
              S_OK);
    // Creating the object makes no window; siting it in the host does, and the window then fills
    // the host's whole client area of 320 by 240.
    EXPECT_EQ(PlotviaGetControlWindow(control.Get()), nullptr);
    ASSERT_TRUE(PlotviaSiteControl(control.Get(), host));
    EXPECT_FALSE(PlotviaSiteControl(control.Get(), host)); // it has its window
    HWND window = PlotviaGetControlWindow(control.Get());
    ASSERT_NE(window, nullptr);
    RECT client{};
    GetClientRect(window, &client);
    EXPECT_EQ(client.right, 320);
    EXPECT_EQ(client.bottom, 240);

    auto chart = PlotviaPtr<IDispatch>::Query(control.Get());
    ASSERT_TRUE(chart);
    // GetIDsOfNames takes an array of non-const names, which is why the literal needs the cast;
    // its first argument is reserved and has to be IID_NULL.
    LPOLESTR name[] = {const_cast<LPOLESTR>(u"PlotType")};
    DISPID id = 0;
    EXPECT_EQ(chart->GetIDsOfNames(IID_NULL, name, 1, 0, &id), S_OK);
    EXPECT_EQ(id, 1);
    // Painting is driven by messages, so they are processed before the capture; otherwise the
    // picture could be taken before the chart has drawn.
    PlotviaPumpMessages();
    PixelSurface picture;
    ASSERT_TRUE(CaptureWindow(window, &picture));
    // Each comparison adds 1 for a pixel that is exactly white. More than 38400 of the 76800
    // pixels must match, which leaves room for axes and borders.
    int white = 0;
    for (int y = 0; y < picture.Height(); ++y)
        for (int x = 0; x < picture.Width(); ++x)
            white += picture.Pixel(x, y) == 0xFFFFFFu;
    EXPECT_GT(white, 320 * 240 / 2); // the white plot area fills most of the control

    // A trend and tool tips made on their own belong to no chart.
    PlotviaPtr<IKvTrend> trend;
    ASSERT_EQ(CoCreateInstance(ClassOf(u"Norvane.Trend.1"), nullptr, CLSCTX_INPROC_SERVER,
                               IID_IKvTrend, reinterpret_cast<void**>(trend.Out())),
              S_OK);
    PlotviaPtr<IDispatch> owner;
    EXPECT_EQ(trend->get_Chart(owner.Out()), E_NOINTERFACE);
    PlotviaPtr<IKvToolTips> tips;
    ASSERT_EQ(CoCreateInstance(ClassOf(u"Norvane.ToolTips.1"), nullptr, CLSCTX_INPROC_SERVER,
                               IID_IKvToolTips, reinterpret_cast<void**>(tips.Out())),
              S_OK);
    PlotviaPtr<IKvPlotvia> tipsChart;
    EXPECT_EQ(tips->get_Chart(tipsChart.Out()), E_NOINTERFACE);
    PlotviaPtr<IKvTrendMarkers> markers;
    EXPECT_EQ(CoCreateInstance(ClassOf(u"Norvane.Markers.1"), nullptr, CLSCTX_INPROC_SERVER,
                               IID_IKvTrendMarkers, reinterpret_cast<void**>(markers.Out())),
              S_OK);
    // Separate programmatic identifiers must lead to separate classes; the successful creations
    // above would not show a mix-up as clearly.
    EXPECT_NE(ClassOf(u"Norvane.Trend.1"), ClassOf(u"Norvane.Markers.1"));
    // Bars, a bar and histogram settings on their own: a bar's put only stores.
    PlotviaPtr<IKvChartBar> bar;
    ASSERT_EQ(CoCreateInstance(ClassOf(u"Norvane.ChartBar.1"), nullptr, CLSCTX_INPROC_SERVER,
                               IID_IKvChartBar, reinterpret_cast<void**>(bar.Out())),
              S_OK);
    // 7.5 has an exact binary representation, so the value read back can be compared for equality.
    double value = 0;
    EXPECT_EQ(bar->put_Value(7.5), S_OK);
    EXPECT_EQ(bar->get_Value(&value), S_OK);
    EXPECT_EQ(value, 7.5);
    PlotviaPtr<IKvChartBars> bars;
    EXPECT_EQ(CoCreateInstance(ClassOf(u"Norvane.ChartBars.1"), nullptr, CLSCTX_INPROC_SERVER,
                               IID_IKvChartBars, reinterpret_cast<void**>(bars.Out())),
              S_OK);
    PlotviaPtr<IKvHistogram> histogram;
    EXPECT_EQ(CoCreateInstance(ClassOf(u"Norvane.HistogramInfo.1"), nullptr, CLSCTX_INPROC_SERVER,
                               IID_IKvHistogram, reinterpret_cast<void**>(histogram.Out())),
              S_OK);

    // Not a chart control: nothing to site.
    EXPECT_FALSE(PlotviaSiteControl(trend.Get(), host));
}
