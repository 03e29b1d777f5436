// Connection points: order, cookies, reference counting of sinks, changes during a walk, and
// events fired to a host's dispatch sink.
#include "platform/ole/AfxOle.h"
#include "platform/ole/CCmdTarget.h"
#include "platform/ole/CConnectionPoint.h"
#include "platform/ole/CDispatchEventSink.h"
#include "platform/ole/CInterfacePart.h"
#include "platform/ole/COleVariant.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

// Tests how a source object calls the sinks connected to it, through a custom interface and
// through dispatch events. Advise returns a cookie that Unadvise needs later, and the connection
// either counts a reference on the sink or, when made with FALSE, leaves its lifetime to the test.
// Sinks write to a log owned by the test and can run a callback in the middle of a notification to
// change the connections. The fixture compares the number of live objects before and after each
// test, so every object has to be released by its end.
inline constexpr IID IID_ITestEvents = {
    0x1F2E3D4C, 0x0002, 0x4000, {0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02}};
inline constexpr IID IID_ITestDispEvents = {
    0x1F2E3D4C, 0x0003, 0x4000, {0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x03}};

class ITestEvents : public IUnknown {
public:
    virtual HRESULT Changed(LONG n) = 0;
};
PLV_DECLARE_IID(ITestEvents, IID_ITestEvents);

namespace {

class Source : public CCmdTarget {
public:
    Source() {
        EnableConnections(); // the container is the object's only (and identity) interface
        // The points are members and are therefore complete before this body runs, so their
        // addresses can be registered here.
        AddConnectionPoint(&m_events);
        AddConnectionPoint(&m_dispEvents);
    }
    void Fire(LONG n) {
        // The sink's result is dropped inside the lambda, so the walk never learns whether a sink
        // failed.
        m_events.Notify<ITestEvents>([n](ITestEvents* s) { s->Changed(n); });
    }
    CConnectionPoint m_events{this, IID_ITestEvents};
    CConnectionPoint m_dispEvents{this, IID_ITestDispEvents};
};

class Sink : public CCmdTarget {
public:
    Sink(int id, std::vector<int>* log) : m_id(id), m_log(log) {
        AddInterface<ITestEvents>(&m_xEvents);
    }
    // Runs inside the notification, which lets a test connect or disconnect sinks while the source
    // is still walking its list.
    std::function<void()> m_onCall;
    DWORD m_cookie = 0;

    class XEvents : public CInterfacePart<Sink, ITestEvents> {
    public:
        using CInterfacePart::CInterfacePart;
        HRESULT Changed(LONG) override {
            // The id is logged before the callback runs, so the log shows the order of the calls
            // even when the callback disconnects this very sink.
            Outer()->m_log->push_back(Outer()->m_id);
            if (Outer()->m_onCall)
                Outer()->m_onCall();
            return S_OK;
        }
    } m_xEvents{this};

private:
    int m_id;
    std::vector<int>* m_log;
};

class ConnectionPointTest : public ::testing::Test {
protected:
    void SetUp() override { m_live = CCmdTarget::GetLiveObjectCount(); }
    // A Source or Sink that is still alive here was leaked by a missing release, or held by a
    // connection that was not dropped.
    void TearDown() override { EXPECT_EQ(CCmdTarget::GetLiveObjectCount(), m_live); }
    // FALSE asks for a connection without a reference count, so the caller has to keep the sink
    // alive until it is disconnected. Unadvise must pass the same flag, or the counts would no
    // longer balance.
    bool Advise(Source& src, Sink& sink) {
        return AfxConnectionAdvise(src.GetControllingUnknown(), IID_ITestEvents,
                                   sink.GetControllingUnknown(), FALSE, &sink.m_cookie);
    }
    bool Unadvise(Source& src, Sink& sink) {
        return AfxConnectionUnadvise(src.GetControllingUnknown(), IID_ITestEvents,
                                     sink.GetControllingUnknown(), FALSE, sink.m_cookie);
    }
    long m_live = 0;
};

TEST_F(ConnectionPointTest, SinksAreCalledInOrderAndMayUnadviseDuringTheCall) {
    auto* src = new Source;
    std::vector<int> log;
    Sink* sinks[4] = {new Sink(1, &log), new Sink(2, &log), new Sink(3, &log), new Sink(4, &log)};
    for (Sink* s : sinks) {
        ASSERT_TRUE(Advise(*src, *s));
        EXPECT_EQ(s->GetRefCount(), 1u); // not reference counted
    }
    EXPECT_NE(sinks[0]->m_cookie, sinks[1]->m_cookie);

    // Sink 2 disconnects itself and sink 3; sink 4 is still reached, sink 3 is skipped.
    sinks[1]->m_onCall = [&] {
        EXPECT_TRUE(Unadvise(*src, *sinks[1]));
        EXPECT_TRUE(Unadvise(*src, *sinks[2]));
    };
    src->Fire(1);
    EXPECT_EQ(log, (std::vector<int>{1, 2, 4}));

    // A sink connected during a walk is called from the next notification on.
    log.clear();
    // Sink 3 joins at the end of the list and its cookie is replaced by the new one, hence the
    // later order 1, 4, 3.
    sinks[0]->m_onCall = [&] { Advise(*src, *sinks[2]); };
    src->Fire(2);
    EXPECT_EQ(log, (std::vector<int>{1, 4}));
    // Without this, the next notification would connect sink 3 a second time.
    sinks[0]->m_onCall = nullptr;
    log.clear();
    src->Fire(3);
    EXPECT_EQ(log, (std::vector<int>{1, 4, 3}));
    EXPECT_EQ(src->m_events.GetConnectionCount(), 3);
    EXPECT_FALSE(Unadvise(*src, *sinks[1])); // already gone

    // The connections hold no references, so the sinks are disconnected before they are released;
    // the source would otherwise keep pointers to destroyed objects.
    for (Sink* s : {sinks[0], sinks[3], sinks[2]})
        EXPECT_TRUE(Unadvise(*src, *s));
    for (Sink* s : sinks)
        EXPECT_EQ(s->ExternalRelease(), 0u);
    src->ExternalRelease();
}

TEST_F(ConnectionPointTest, CountedConnectionsHoldTheSinkUntilTheSourceGoes) {
    auto* src = new Source;
    std::vector<int> log;
    auto* sink = new Sink(1, &log);
    IConnectionPointContainer* container = nullptr;
    ASSERT_EQ(src->GetControllingUnknown()->QueryInterface(IID_IConnectionPointContainer,
                                                           reinterpret_cast<void**>(&container)),
              S_OK);
    IConnectionPoint* point = nullptr;
    EXPECT_EQ(container->FindConnectionPoint(IID_IDispatch, &point), CONNECT_E_NOCONNECTION);
    ASSERT_EQ(container->FindConnectionPoint(IID_ITestEvents, &point), S_OK);
    container->Release();

    DWORD cookie = 0;
    // Connecting directly through the point counts a reference, which takes the sink from 1 to 2.
    ASSERT_EQ(point->Advise(sink->GetControllingUnknown(), &cookie), S_OK);
    EXPECT_EQ(sink->GetRefCount(), 2u);
    EXPECT_EQ(point->Unadvise(cookie + 100), CONNECT_E_NOCONNECTION);
    auto* plain = new CDispatchEventSink(IID_IDispatch, nullptr); // lacks ITestEvents
    // The cookie is not used again after this, so it does not matter whether the refused call
    // changes it.
    EXPECT_EQ(point->Advise(plain, &cookie), CONNECT_E_CANNOTCONNECT);
    plain->Release();
    point->Release();

    sink->ExternalRelease(); // the connection still holds it
    src->Fire(5);
    EXPECT_EQ(log, std::vector<int>{1});
    src->ExternalRelease(); // the source's connection point releases the sink
}

TEST_F(ConnectionPointTest, DispatchEventsArriveWithTheirIdAndTypedArguments) {
    auto* src = new Source;
    std::vector<DISPID> ids;
    std::vector<VARTYPE> types;
    double top = 0;
    auto* sink = new CDispatchEventSink(IID_ITestDispEvents, [&](DISPID id, DISPPARAMS* p) {
        ids.push_back(id);
        types.clear();
        // The index is unsigned, so it is tested before it is decremented: with three arguments k
        // takes 2, 1 and 0, which restores the order of the call.
        for (UINT k = p->cArgs; k-- > 0;) // rgvarg holds the last argument first
            types.push_back(p->rgvarg[k].vt);
        // With three arguments this is index 1, the middle one, and so the double. The expression
        // needs at least two arguments.
        top = p->rgvarg[p->cArgs - 2].dblVal;
        return S_OK;
    });
    DWORD cookie = 0;
    ASSERT_TRUE(AfxConnectionAdvise(src->GetControllingUnknown(), IID_ITestDispEvents, sink, TRUE,
                                    &cookie));
    // A variant's true is -1, with all bits set, not 1.
    COleVariant args[] = {COleVariant(short{-1}, VT_BOOL), COleVariant(12.5), COleVariant(LONG{3})};
    src->m_dispEvents.FireDispatch(2, args, 3);
    EXPECT_EQ(ids, std::vector<DISPID>{2});
    EXPECT_EQ(types, (std::vector<VARTYPE>{VT_BOOL, VT_R8, VT_I4}));
    EXPECT_DOUBLE_EQ(top, 12.5);
    EXPECT_TRUE(AfxConnectionUnadvise(src->GetControllingUnknown(), IID_ITestDispEvents, sink, TRUE,
                                      cookie));
    // The connection was counted and its reference went with the disconnect, so this release is
    // the last.
    EXPECT_EQ(sink->Release(), 0u);
    src->ExternalRelease();
}

TEST_F(ConnectionPointTest, FinalReleaseRunsOnceAndIdentityIsStable) {
    struct Counted : CCmdTarget {
        explicit Counted(int* finals) : m_finals(finals) { AddInterface<ITestEvents>(&m_x); }
        void OnFinalRelease() override {
            // Counted before the base call, because that call may destroy the object; the counter
            // itself lives in the test and can still be read afterwards.
            ++*m_finals;
            CCmdTarget::OnFinalRelease();
        }
        struct X : CInterfacePart<Counted, ITestEvents> {
            using CInterfacePart::CInterfacePart;
            HRESULT Changed(LONG) override { return S_OK; }
        } m_x{this};
        int* m_finals;
    };
    int finals = 0;
    auto* obj = new Counted(&finals);
    IUnknown* a = nullptr;
    IUnknown* b = nullptr;
    // The first query goes through an interface part and the second through its result. COM
    // requires the same IUnknown pointer from both, since callers compare it to tell objects
    // apart.
    ASSERT_EQ(obj->m_x.QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&a)), S_OK);
    ASSERT_EQ(a->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&b)), S_OK);
    EXPECT_EQ(a, b);
    EXPECT_EQ(CCmdTarget::FromIDispatch(a), obj);
    void* none = nullptr;
    // A refused query must also set the output pointer to null, not only return the error.
    EXPECT_EQ(a->QueryInterface(IID_IDispatch, &none), E_NOINTERFACE);
    EXPECT_EQ(none, nullptr);
    // The two queries added two references to the one from creation. Giving them back leaves one,
    // so the final release has to wait for ExternalRelease.
    a->Release();
    b->Release();
    EXPECT_EQ(finals, 0);
    obj->ExternalRelease();
    EXPECT_EQ(finals, 1);
}

} // namespace
