// The per-thread type information cache over the module's registered type library.
#include "module/KvTypeInfoCache.h"

#include "platform/ole/CTypeLibrary.h"
#include "platform/ole/DispTable.h"
#include "platform/ole/OleAuto.h"
#include "platform/sys/RegistryStore.h"
#include "platform/win/Platform.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

constexpr IID IID_ICacheProbe = {
    0x3A1F7C55, 0x2B0E, 0x4D8A, {0x9C, 0x11, 0x5E, 0x60, 0x7A, 0x21, 0x43, 0x0B}};
constexpr IID IID_INotInLibrary = {
    0x3A1F7C56, 0x2B0E, 0x4D8A, {0x9C, 0x11, 0x5E, 0x60, 0x7A, 0x21, 0x43, 0x0B}};

const CDispInterface probeTable(IID_ICacheProbe, u"ICacheProbe", {DispDeclare(1, u"Ping", {})});
CTypeLibrary probeLibrary(LIBID_KvPlotvias, u"KvPlotvias", 1, 0, {&probeTable});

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

    ASSERT_EQ(RegisterTypeLib(&probeLibrary, u"plotvia", nullptr), S_OK);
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
    ASSERT_EQ(RegisterTypeLib(&probeLibrary, u"plotvia", nullptr), S_OK);
    KvTypeInfoCache::InstallAsProvider();
    ITypeInfo* a = GetDispTypeInfo(IID_ICacheProbe);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, KvTypeInfoCache::GetTypeInfoOfGuid(IID_ICacheProbe));
    a->Release(); // the caller's reference; the cache keeps its own
    KvTypeInfoCache::UninstallAsProvider();
}
