// The scales as a host creates them: by programmatic identifier, driven by name, and registered
// as apartment-threaded automation classes.
#include "kvtime/KvTimeModule.h"
#include "platform/ole/CCmdTarget.h"
#include "platform/ole/COleObjectFactory.h"
#include "platform/ole/COleVariant.h"
#include "platform/sys/Registry.h"
#include "platform/sys/RegistryStore.h"
#include "plotvia/ComApi.h"
#include "plotvia/OleAuto.h"
#include "scales/KvScale.h"
#include "scales/KvTimeScale.h"

#include <gtest/gtest.h>

namespace {

// Creates both scales as a host would, from identifier to class id to IDispatch, and then reaches
// a method and a property by names looked up at run time. The two tests walk one table, so both
// classes must pass the same steps. Each test first switches the registry to its memory store, so
// the registration entries are written and removed there.
struct Creatable {
    const char16_t* progId;
    CLSID clsid;
    const char16_t* method; // a two-argument method
    const char16_t* property;
};
const Creatable kCreatable[] = {
    {u"Norvane.ChartScale.1", CLSID_KvScale, u"SetRange", u"Stop"},
    {u"Norvane.ChartTimeScale.1", CLSID_KvTimeScale, u"SetTimeRange", u"StopTime"},
};

DISPID IdOf(IDispatch* d, const char16_t* name) {
    LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
    // Stays DISPID_UNKNOWN if the lookup fails. The check is an EXPECT because a fatal assertion
    // cannot be used in a function that returns a value.
    DISPID id = DISPID_UNKNOWN;
    EXPECT_EQ(d->GetIDsOfNames(IID_NULL, names, 1, 0, &id), S_OK) << BstrToUtf8(names[0]);
    return id;
}

} // namespace

TEST(KvScaleFactory, HostCreatesByProgIdAndDrivesByName) {
    RegistryStore::Instance().UseMemory();
    KvTimeModule::RegisterClassFactories();
    // Counted after registration, so objects created by registering are not mistaken for leaks at
    // the end.
    const long live = CCmdTarget::GetLiveObjectCount();
    for (const Creatable& c : kCreatable) {
        CLSID clsid{};
        ASSERT_EQ(CLSIDFromProgID(c.progId, &clsid), S_OK);
        EXPECT_EQ(clsid, c.clsid);
        IDispatch* d = nullptr;
        ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch,
                                   reinterpret_cast<void**>(&d)),
                  S_OK);
        // Invoke takes arguments last first: the stop, 40000.5, precedes the start, 40000.0. The
        // half day between them shows up a swapped pair when the stop is read back.
        COleVariant args[] = {COleVariant(40000.5, VT_DATE), COleVariant(40000.0, VT_DATE)};
        DISPPARAMS params{args, nullptr, 2, 0};
        ASSERT_EQ(d->Invoke(IdOf(d, c.method), IID_NULL, 0, DISPATCH_METHOD, &params, nullptr,
                            nullptr, nullptr),
                  S_OK);
        COleVariant stop;
        DISPPARAMS none{};
        ASSERT_EQ(d->Invoke(IdOf(d, c.property), IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &stop,
                            nullptr, nullptr),
                  S_OK);
        // Converting to a double gives a date's serial number, so one comparison serves both
        // classes.
        stop.ChangeType(VT_R8);
        EXPECT_EQ(stop.dblVal, 40000.5);
        d->Release();
    }
    EXPECT_EQ(CCmdTarget::GetLiveObjectCount(), live);
}

TEST(KvScaleFactory, RegistersAsApartmentThreadedClass) {
    RegistryStore::Instance().UseMemory();
    for (const Creatable& c : kCreatable) {
        COleObjectFactory* factory = COleObjectFactory::Find(c.clsid);
        ASSERT_NE(factory, nullptr);
        ASSERT_TRUE(factory->UpdateRegistry(TRUE));
        const std::u16string key = u"CLSID\\" + GuidToString(c.clsid) + u"\\InprocServer32";
        WCHAR model[32] = {};
        // The registry counts this size in bytes, not characters.
        DWORD size = sizeof model;
        HKEY hkey = nullptr;
        ASSERT_EQ(RegOpenKeyExW(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ, &hkey), ERROR_SUCCESS);
        ASSERT_EQ(RegQueryValueExW(hkey, u"ThreadingModel", nullptr, nullptr,
                                   reinterpret_cast<BYTE*>(model), &size),
                  ERROR_SUCCESS);
        RegCloseKey(hkey);
        EXPECT_EQ(std::u16string(model), u"Apartment");

        // Unregistering has to remove both the class key and the programmatic identifier.
        ASSERT_TRUE(factory->UpdateRegistry(FALSE));
        EXPECT_EQ(RegOpenKeyExW(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ, &hkey),
                  ERROR_FILE_NOT_FOUND);
        EXPECT_EQ(RegOpenKeyExW(HKEY_CLASSES_ROOT, c.progId, 0, KEY_READ, &hkey),
                  ERROR_FILE_NOT_FOUND);
    }
}
