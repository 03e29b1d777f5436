/*
 * Makes the converter and settings classes creatable by giving the runtime one factory for each.
 * Each factory is a function-local static, and registering and revoking reach it through the same
 * accessor, so both act on the same object.
 */
#include "kvtime/KvTimeModule.h"

#include "kvtime/KvTimeConverter.h"
#include "kvtime/KvTimeSettings.h"
#include "platform/ole/COleObjectFactory.h"

namespace {

// Made on first registration, so that linking the library alone registers nothing.
COleObjectFactory& ConverterFactory() {
    static COleObjectFactory factory(CLSID_KvTimeConverter, u"Norvane.TimeConverter.1",
                                     u"KvTimeConverter Object",
                                     [] { return static_cast<CCmdTarget*>(new KvTimeConverter); });
    return factory;
}

COleObjectFactory& SettingsFactory() {
    static COleObjectFactory factory(CLSID_KvTimeSettings, u"Norvane.TimeSettings.1",
                                     u"KvTimeSettings Object",
                                     [] { return static_cast<CCmdTarget*>(new KvTimeSettings); });
    return factory;
}

} // namespace

HRESULT KvTimeModule::RegisterClassFactories() {
    // Listing the accessors constructs both factories before either is registered; the check lets
    // a repeated call skip those already registered.
    for (COleObjectFactory* factory : {&ConverterFactory(), &SettingsFactory()})
        if (!factory->IsRegistered())
            factory->Register();
    return S_OK;
}

void KvTimeModule::RevokeClassFactories() {
    ConverterFactory().Revoke();
    SettingsFactory().Revoke();
}
