// The per-thread type information cache over the module's registered type library.
#include "module/KvTypeInfoCache.h"

#include "module/KvPlotviaTypeLib.h"
#include "platform/ole/DispTable.h"
#include "platform/sys/RegistryStore.h"
#include "platform/win/Platform.h"
#include "plotvia/IKvMemorySampleSource.h"
#include "plotvia/IKvTrends.h"
#include "plotvia/OleAuto.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

// An interface of the module's library, and one of another component.
constexpr const IID& IID_ICacheProbe = IID_IKvTrends;
constexpr const IID& IID_INotInLibrary = IID_IKvMemorySampleSource;

ITypeLib* Library() {
    return const_cast<CTypeLibrary*>(&KvPlotviasLibrary());
}

ITypeInfo* OnOtherThread(REFIID iid) {
    ITypeInfo* info = nullptr;
    std::thread([&] { info = KvTypeInfoCache::GetTypeInfoOfGuid(iid); }).join();
    return info;
}

} // namespace

TEST(KvTypeInfoCache, LoadsOncePerThreadAndReportsAMissingLibrary) {
    RegistryStore::Instance().UseMemory();
    ClearRecordedMessageBoxes();

    // Not registered: every request that is not cached shows the box and answers none.
    EXPECT_EQ(KvTypeInfoCache::GetTypeInfoOfGuid(IID_ICacheProbe), nullptr);
    EXPECT_EQ(KvTypeInfoCache::GetTypeInfoOfGuid(IID_ICacheProbe), nullptr);
    ASSERT_EQ(GetRecordedMessageBoxes().size(), 2u);
    EXPECT_EQ(GetRecordedMessageBoxes()[0].text,
              u"KvTypeInfoCache::GetTypeInfoOfGuid\n\nInvalid Type Library:  8002801d");
    ClearRecordedMessageBoxes();

    ASSERT_EQ(RegisterTypeLib(Library(), u"plotvia", nullptr), S_OK);
    ITypeInfo* info = KvTypeInfoCache::GetTypeInfoOfGuid(IID_ICacheProbe);
    ASSERT_NE(info, nullptr);
    GUID guid{};
    ASSERT_EQ(info->GetGuid(&guid), S_OK);
    EXPECT_EQ(guid, IID_ICacheProbe);
    EXPECT_EQ(KvTypeInfoCache::GetTypeInfoOfGuid(IID_ICacheProbe), info);
    EXPECT_EQ(KvTypeInfoCache::GetTypeInfoOfGuid(IID_INotInLibrary), nullptr);
    EXPECT_TRUE(GetRecordedMessageBoxes().empty()); // a missing interface is no library fault

    // Once the library is gone, this thread still answers from its cache; a new thread,
    // whose cache is empty, cannot load it.
    ASSERT_EQ(UnRegisterTypeLib(LIBID_KvPlotvias, 1, 0, 0, SYS_WIN64), S_OK);
    EXPECT_EQ(KvTypeInfoCache::GetTypeInfoOfGuid(IID_ICacheProbe), info);
    EXPECT_EQ(OnOtherThread(IID_ICacheProbe), nullptr);
    EXPECT_EQ(GetRecordedMessageBoxes().size(), 1u);
}

TEST(KvTypeInfoCache, DispatchPartsFindTheirInformationThroughIt) {
    RegistryStore::Instance().UseMemory();
    ASSERT_EQ(RegisterTypeLib(Library(), u"plotvia", nullptr), S_OK);
    KvTypeInfoCache::InstallAsProvider();
    ITypeInfo* a = GetDispTypeInfo(IID_ICacheProbe);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, KvTypeInfoCache::GetTypeInfoOfGuid(IID_ICacheProbe));
    a->Release(); // the caller's reference; the cache keeps its own
    // Another component's interface keeps its own member table.
    ITypeInfo* other = GetDispTypeInfo(IID_INotInLibrary);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->GetDispInterface(), CDispInterface::Lookup(IID_INotInLibrary));
    other->Release();
    KvTypeInfoCache::UninstallAsProvider();
}
