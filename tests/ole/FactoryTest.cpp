// Creatable classes, identifiers as text, self-registration keys, the type library, the module
// lock and the clock.
#include "TestWidget.h"

#include "platform/ole/AfxOle.h"
#include "platform/ole/COleObjectFactory.h"
#include "platform/ole/CTypeLibrary.h"
#include "platform/ole/IStream.h"
#include "platform/sys/Registry.h"
#include "platform/sys/RegistryStore.h"
#include "plotvia/ComApi.h"

#include <gtest/gtest.h>

#include <ctime>

namespace {

// Exercises class creation, registration, the type library, the module lock and the clock against
// one widget factory and one type library built at namespace scope. The fixture points registry
// access at memory and compares the live object count before and after each of its tests, so a
// reference left unreleased fails the test that took it. Because the factory is shared by the
// whole program, a test that revokes it has to register it again. The GUID text and module tests
// need no registry and run without the fixture.
constexpr CLSID CLSID_TestWidget = {
    0x1F2E3D4C, 0x0010, 0x4000, {0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10}};
constexpr GUID LIBID_TestLib = {
    0x1F2E3D4C, 0x0020, 0x4000, {0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x20}};

// The first test creates the widget without writing registry keys beforehand, so constructing this
// object is enough to make the class known by CLSID and by ProgID.
COleObjectFactory widgetFactory(CLSID_TestWidget, u"Plotvia.TestWidget.1", u"Test Widget",
                                [] { return static_cast<CCmdTarget*>(new TestWidget); });
// Nothing uses this object by name: the tests reach it through LIBID_TestLib and version 1.0. It
// has to exist for registration to find the library.
const CTypeLibrary testLib(LIBID_TestLib, u"TestLib", 1, 0, {&testWidgetTable});

// A null name reads the key's default value. The result is false both when the key is missing and
// when the value is. If the key cannot be opened, out keeps its earlier content, so check the
// result before trusting the text.
bool ReadText(const std::u16string& key, LPCWSTR name, std::u16string* out = nullptr) {
    HKEY h = nullptr;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS)
        return false;
    WCHAR buf[512] = {};
    // One character is held back, 1024 - 2 = 1022 bytes, so the zeroed buffer stays terminated
    // even if the stored text has no terminator.
    DWORD size = sizeof(buf) - sizeof(WCHAR);
    DWORD type = 0;
    LSTATUS st = RegQueryValueExW(h, name, nullptr, &type, reinterpret_cast<BYTE*>(buf), &size);
    RegCloseKey(h);
    if (out != nullptr)
        *out = buf;
    return st == ERROR_SUCCESS;
}

class FactoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Has to come before any registry call of the test, so that the keys are written in
        // memory.
        RegistryStore::Instance().UseMemory();
        // The count is taken as a baseline, not assumed to be zero, so objects that were alive
        // before the test do not matter.
        m_live = CCmdTarget::GetLiveObjectCount();
    }
    void TearDown() override { EXPECT_EQ(CCmdTarget::GetLiveObjectCount(), m_live); }
    long m_live = 0;
};

TEST_F(FactoryTest, CreatesByProgIdAndDrivesByName) {
    CLSID clsid;
    // The ProgID is spelled in lower case although the factory was given mixed case: the lookup
    // ignores case.
    ASSERT_EQ(CLSIDFromProgID(u"plotvia.testwidget.1", &clsid), S_OK);
    EXPECT_EQ(clsid, CLSID_TestWidget);
    EXPECT_EQ(CLSIDFromProgID(u"Plotvia.Nothing.1", &clsid), CO_E_CLASSSTRING);

    IDispatch* disp = nullptr;
    ASSERT_EQ(CoCreateInstance(CLSID_TestWidget, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch,
                               reinterpret_cast<void**>(&disp)),
              S_OK);
    // GetIDsOfNames takes writable strings, so the name lives in a std::u16string instead of being
    // a literal.
    std::u16string name = u"value";
    LPOLESTR names[] = {name.data()};
    DISPID id = 0;
    ASSERT_EQ(disp->GetIDsOfNames(IID_NULL, names, 1, 0, &id), S_OK);
    COleVariant arg(4.5);
    // A property put passes its new value as a named argument with this identifier, hence one
    // argument and one named argument in dp.
    DISPID put = DISPID_PROPERTYPUT;
    DISPPARAMS dp{&arg, &put, 1, 1};
    EXPECT_EQ(disp->Invoke(id, IID_NULL, 0, DISPATCH_PROPERTYPUT, &dp, nullptr, nullptr, nullptr),
              S_OK);
    COleVariant result;
    DISPPARAMS none;
    EXPECT_EQ(disp->Invoke(id, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &result, nullptr, nullptr),
              S_OK);
    EXPECT_DOUBLE_EQ(result.dblVal, 4.5);
    EXPECT_EQ(disp->Release(), 0u); // the caller held the only reference

    void* p = nullptr;
    constexpr CLSID unknown = {0x1, 0x2, 0x3, {4, 5, 6, 7, 8, 9, 10, 11}};
    EXPECT_EQ(CoCreateInstance(unknown, nullptr, CLSCTX_ALL, IID_IUnknown, &p),
              REGDB_E_CLASSNOTREG);
    EXPECT_EQ(CoCreateInstance(CLSID_TestWidget, disp, CLSCTX_ALL, IID_IUnknown, &p),
              CLASS_E_NOAGGREGATION);
    // The widget does not offer IStream. An object created before that turns out has to be
    // destroyed again, or the count in TearDown is off.
    EXPECT_EQ(CoCreateInstance(CLSID_TestWidget, nullptr, CLSCTX_ALL, IID_IStream, &p),
              E_NOINTERFACE);
    EXPECT_EQ(p, nullptr);

    // Revoking removes the class from both lookups, by CLSID and by ProgID. Register must follow,
    // since later tests use the same factory.
    widgetFactory.Revoke();
    EXPECT_EQ(CoCreateInstance(CLSID_TestWidget, nullptr, CLSCTX_ALL, IID_IUnknown, &p),
              REGDB_E_CLASSNOTREG);
    EXPECT_EQ(CLSIDFromProgID(u"Plotvia.TestWidget.1", &clsid), CO_E_CLASSSTRING);
    widgetFactory.Register();
    EXPECT_NE(COleObjectFactory::Find(CLSID_TestWidget), nullptr);
}

TEST_F(FactoryTest, RegistrationWritesAndRemovesTheClassKeys) {
    ASSERT_TRUE(COleObjectFactory::UpdateRegistryAll(TRUE));
    const std::u16string clsidText = GuidToString(CLSID_TestWidget);
    std::u16string value;
    EXPECT_TRUE(ReadText(u"Plotvia.TestWidget.1\\CLSID", nullptr, &value));
    EXPECT_EQ(value, clsidText);
    EXPECT_TRUE(ReadText(u"CLSID\\" + clsidText + u"\\ProgID", nullptr, &value));
    EXPECT_EQ(value, u"Plotvia.TestWidget.1");
    EXPECT_TRUE(ReadText(u"CLSID\\" + clsidText + u"\\InprocServer32", nullptr));

    // The registry decides first: another identifier registered for the same class.
    HKEY h = nullptr;
    // No factory carries this ProgID, so the lookup below can succeed only through the key written
    // here.
    ASSERT_EQ(RegCreateKeyW(HKEY_CLASSES_ROOT, u"Other.Name.1\\CLSID", &h), ERROR_SUCCESS);
    // The size is in bytes and includes the terminator: 38 characters of GUID text give (38 + 1) *
    // 2 = 78.
    RegSetValueExW(h, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(clsidText.c_str()),
                   static_cast<DWORD>((clsidText.size() + 1) * 2));
    RegCloseKey(h);
    CLSID clsid;
    EXPECT_EQ(CLSIDFromProgID(u"Other.Name.1", &clsid), S_OK);
    EXPECT_EQ(clsid, CLSID_TestWidget);

    // The status bits 0x20191 are stored as decimal text, 131072 + 401 = 131473, under the subkey
    // MiscStatus\\1.
    ASSERT_TRUE(AfxOleRegisterControlClass(CLSID_TestWidget, u"Plotvia.TestWidget.1", u"Widget", 1,
                                           0x20191, LIBID_TestLib, 1, 0));
    ASSERT_TRUE(AfxOleRegisterImplementedCategory(CLSID_TestWidget, CATID_SafeForScripting));
    EXPECT_TRUE(ReadText(u"CLSID\\" + clsidText + u"\\MiscStatus\\1", nullptr, &value));
    EXPECT_EQ(value, u"131473");
    EXPECT_TRUE(ReadText(u"CLSID\\" + clsidText + u"\\InprocServer32", u"ThreadingModel", &value));
    EXPECT_EQ(value, u"Apartment");
    EXPECT_TRUE(ReadText(u"CLSID\\" + clsidText + u"\\Implemented Categories\\" +
                             GuidToString(CATID_SafeForScripting),
                         nullptr, &value));
    EXPECT_EQ(value, u"");

    // Removal also has to cope with the subkeys that the control and category calls added below
    // the class key, not just those the factory wrote.
    ASSERT_TRUE(COleObjectFactory::UpdateRegistryAll(FALSE));
    EXPECT_FALSE(ReadText(u"CLSID\\" + clsidText, nullptr));
    EXPECT_FALSE(ReadText(u"Plotvia.TestWidget.1", nullptr));
}

TEST_F(FactoryTest, SelfRegistrationReportsWhichStepFailed) {
    // No type library in this file has this identifier, so registration fails at the library step
    // and returns the code for that step.
    constexpr GUID noLibrary = {0x9, 0x9, 0x9, {9, 9, 9, 9, 9, 9, 9, 9}};
    EXPECT_EQ(AfxDllRegisterServer(nullptr, noLibrary), SELFREG_E_TYPELIB);
    ASSERT_EQ(AfxDllRegisterServer(nullptr, LIBID_TestLib), S_OK);
    ITypeLib* lib = nullptr;
    // A successful load hands the caller a reference, which has to be released even though only
    // the result code matters here.
    ASSERT_EQ(LoadRegTypeLib(LIBID_TestLib, 1, 0, 0, &lib), S_OK);
    lib->Release();
    EXPECT_TRUE(ReadText(u"Plotvia.TestWidget.1\\CLSID", nullptr));
    EXPECT_EQ(AfxDllUnregisterServer(LIBID_TestLib, 1, 0), S_OK);
    EXPECT_FALSE(ReadText(u"Plotvia.TestWidget.1", nullptr));
    EXPECT_EQ(AfxDllUnregisterServer(LIBID_TestLib, 1, 0), SELFREG_E_TYPELIB); // nothing left
}

TEST_F(FactoryTest, TypeLibraryLoadsOnlyWhenRegistered) {
    ITypeLib* lib = nullptr;
    // testLib already exists in the process, yet the load fails: the registry entry decides, not
    // the presence of the object.
    EXPECT_EQ(LoadRegTypeLib(LIBID_TestLib, 1, 0, 9, &lib), TYPE_E_LIBNOTREGISTERED);
    ASSERT_TRUE(AfxOleRegisterTypeLib(nullptr, LIBID_TestLib));
    ASSERT_EQ(LoadRegTypeLib(LIBID_TestLib, 1, 0, 9, &lib), S_OK);
    ITypeInfo* ti = nullptr;
    ASSERT_EQ(lib->GetTypeInfoOfGuid(IID_ITestWidget, &ti), S_OK);
    // The comparison is by address: the type info hands out the very table given to testLib, not a
    // copy.
    EXPECT_EQ(ti->GetDispInterface(), &testWidgetTable);
    ITypeLib* containing = nullptr;
    // The index is optional, so null is accepted. The library comes back as the same object with a
    // reference of its own, which is why both containing and lib are released.
    EXPECT_EQ(ti->GetContainingTypeLib(&containing, nullptr), S_OK);
    EXPECT_EQ(containing, lib);
    containing->Release();
    ti->Release();
    EXPECT_EQ(lib->GetTypeInfoOfGuid(IID_IDispatch, &ti), TYPE_E_ELEMENTNOTFOUND);
    lib->Release();
    // Registering the library also writes a key for its interface, and unregistering has to take
    // that key away again.
    EXPECT_TRUE(ReadText(u"Interface\\" + GuidToString(IID_ITestWidget), nullptr));

    EXPECT_TRUE(AfxOleUnregisterTypeLib(LIBID_TestLib));
    EXPECT_EQ(LoadRegTypeLib(LIBID_TestLib, 1, 0, 9, &lib), TYPE_E_LIBNOTREGISTERED);
    EXPECT_FALSE(ReadText(u"Interface\\" + GuidToString(IID_ITestWidget), nullptr));
}

TEST(GuidTextTest, BracedFormBothWays) {
    OLECHAR buf[39];
    // The braced text has 38 characters and needs 39 with its terminator. One element too few
    // yields 0, while success returns the count including the terminator.
    EXPECT_EQ(StringFromGUID2(IID_IDispatch, buf, 38), 0);
    ASSERT_EQ(StringFromGUID2(IID_IDispatch, buf, 39), 39);
    EXPECT_EQ(std::u16string(buf), u"{00020400-0000-0000-C000-000000000046}");
    CLSID back;
    // Lower-case hex digits are accepted on input, although output uses upper case.
    EXPECT_EQ(CLSIDFromString(u"{00020400-0000-0000-c000-000000000046}", &back), S_OK);
    EXPECT_EQ(back, IID_IDispatch);
    // Each text breaks one rule: no braces, a digit short, a digit too many, a letter that is not
    // hex, a wrong separator, nothing at all.
    for (const char16_t* bad :
         {u"00020400-0000-0000-C000-000000000046", u"{00020400-0000-0000-C000-00000000004}",
          u"{00020400-0000-0000-C000-0000000000467}", u"{0002040G-0000-0000-C000-000000000046}",
          u"{00020400:0000-0000-C000-000000000046}", u""})
        EXPECT_EQ(CLSIDFromString(bad, &back), CO_E_CLASSSTRING) << std::string(bad, bad + 5);
}

TEST(ModuleTest, LockCountAndClockHook) {
    // Other code may already hold locks, so the test compares with this starting value.
    const LONG before = AfxOleGetLockCount();
    AfxOleLockApp();
    // The factory's lock and AfxOleLockApp feed the same counter, hence two more in total.
    widgetFactory.LockServer(TRUE);
    EXPECT_EQ(AfxOleGetLockCount(), before + 2);
    widgetFactory.LockServer(FALSE);
    AfxOleUnlockApp();
    EXPECT_EQ(AfxOleGetLockCount(), before);

    FILETIME now;
    ASSERT_EQ(CoFileTimeNow(&now), S_OK);
    ULONGLONG ticks = (static_cast<ULONGLONG>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
    // FILETIME counts 100 ns ticks from 1601, so 10,000,000 ticks make a second, and
    // 11,644,473,600 seconds lie between 1601 and 1970. The check allows two seconds for the clock
    // moving between the two readings.
    long long unixSeconds = static_cast<long long>(ticks / 10000000ULL) - 11644473600LL;
    EXPECT_LE(std::llabs(unixSeconds - static_cast<long long>(std::time(nullptr))), 2);

    SetCoFileTimeNowHook([] { return FILETIME{123, 456}; });
    ASSERT_EQ(CoFileTimeNow(&now), S_OK);
    EXPECT_EQ(now.dwLowDateTime, 123u);
    EXPECT_EQ(now.dwHighDateTime, 456u);
    // The hook is global; left in place, it would freeze the clock for whatever runs next in the
    // process.
    SetCoFileTimeNowHook(nullptr);
}

} // namespace
