#include "kvtime/KvTimeShared.h"

#include "platform/win/WinUser.h"
#include "plotvia/ComApi.h"

#include <atomic>

namespace {

// One shared instance of interface I: the instance itself is only a pointer here (every holder
// owns one reference) and the holder count says when it is gone.
template <class I> class SharedInstance {
public:
    explicit SharedInstance(const CLSID& clsid) : m_clsid(clsid) {}

    I* Acquire() {
        if (m_holders.load() > 0) {
            m_instance->AddRef();
            ++m_holders;
            return m_instance;
        }
        I* created = nullptr;
        // A failed creation returns before any member changes, so the next Acquire tries again.
        if (FAILED(CoCreateInstance(m_clsid, nullptr, CLSCTX_INPROC_SERVER, PlvIidOf<I>(),
                                    reinterpret_cast<void**>(&created))) ||
            created == nullptr) {
            AfxMessageBox(u"KvTime control not registered", MB_OK);
            return nullptr;
        }
        m_instance = created;
        // The reference that came with creation belongs to the first holder, hence no AddRef here.
        // A second Acquire then brings both references and holders to 2.
        m_holders = 1;
        return created;
    }

    void Release(I*& held) {
        if (held == nullptr)
            return;
        held->Release();
        held = nullptr;
        // The object may already be destroyed by the Release above, so the last holder's return
        // must also drop the pointer; the next Acquire creates a new instance.
        if (--m_holders == 0)
            m_instance = nullptr;
    }

    long Holders() const { return m_holders.load(); }

private:
    CLSID m_clsid;
    I* m_instance = nullptr;
    std::atomic<long> m_holders{0};
};

SharedInstance<IKvTimeConverter>& Converter() {
    static SharedInstance<IKvTimeConverter> shared(CLSID_KvTimeConverter);
    return shared;
}

SharedInstance<IKvTimeSettings>& Settings() {
    static SharedInstance<IKvTimeSettings> shared(CLSID_KvTimeSettings);
    return shared;
}

} // namespace

IKvTimeConverter* KvTimeShared::AcquireConverter() {
    return Converter().Acquire();
}

IKvTimeSettings* KvTimeShared::AcquireSettings() {
    return Settings().Acquire();
}

void KvTimeShared::ReleaseConverter(IKvTimeConverter*& converter) {
    Converter().Release(converter);
}

void KvTimeShared::ReleaseSettings(IKvTimeSettings*& settings) {
    Settings().Release(settings);
}

long KvTimeShared::ConverterHolders() {
    return Converter().Holders();
}

long KvTimeShared::SettingsHolders() {
    return Settings().Holders();
}
