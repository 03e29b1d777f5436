// The value scale as its owners and a host use it: stored values and their numbers, the base
// rules, the events each change fires, status codes, and late-bound access by name.
#include "scales/KvScale.h"

#include "RecordingScaleSink.h"
#include "platform/ole/AfxOle.h"
#include "platform/ole/COleVariant.h"
#include "platform/sys/Locale.h"
#include "plotvia/OleAuto.h"

#include <gtest/gtest.h>

namespace {

// Exercises the scale through its two faces: the KvScale object, which owners call with plain
// doubles, and the IKvChartScale interface, which a host calls with variants and status codes.
// Each test gets a fresh scale with a recording sink attached; the sink notes a range change as V
// and other changes as D, and Take returns the letters gathered so far and empties the record.
// TearDown detaches the sink, gives up the owner's reference and requires the live object and
// module lock counts to be back where SetUp found them, so a leaked reference fails the test.
class KvScaleTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Text is turned into numbers by locale, so the decimal separator is fixed before each
        // test.
        SetLocaleOverride("en_US");
        m_live = CCmdTarget::GetLiveObjectCount();
        locksBefore = AfxOleGetLockCount();
        scale = new KvScale;
        api = scale->GetChartScale();
        // FALSE connects the sink without counting a reference to it. The sink is a fixture
        // member, and the disconnect in TearDown has to pass the same flag and cookie.
        ASSERT_TRUE(AfxConnectionAdvise(api, IID_IKvChartScaleEvents, &sink, FALSE, &m_cookie));
    }
    void TearDown() override {
        // Null when a test has already let the scale go. Otherwise the sink is detached first,
        // while the interface pointer is still valid.
        if (scale != nullptr) {
            EXPECT_TRUE(
                AfxConnectionUnadvise(api, IID_IKvChartScaleEvents, &sink, FALSE, m_cookie));
            scale->ExternalRelease();
        }
        SetLocaleOverride(nullptr);
        EXPECT_EQ(CCmdTarget::GetLiveObjectCount(), m_live);
        EXPECT_EQ(AfxOleGetLockCount(), locksBefore);
    }
    static std::u16string Text(const VARIANT& v) {
        // The marker makes a variant of the wrong type fail as a readable mismatch instead of
        // reading the wrong union member as a string.
        return v.vt == VT_BSTR ? BstrToU16(v.bstrVal) : u"<not text>";
    }

    KvScale* scale = nullptr;
    // Not released separately by the fixture, so it may be used only while the scale is alive.
    IKvChartScale* api = nullptr;
    RecordingScaleSink sink;
    LONG locksBefore = 0;

private:
    long m_live = 0;
    DWORD m_cookie = 0;
};

} // namespace

TEST_F(KvScaleTest, NewScaleIsEmptyVisibleAbsoluteAndUsesItsStartAsBase) {
    COleVariant start, stop, base;
    // Each flag starts at the opposite of the value expected, so a getter that returned S_OK
    // without writing would be noticed.
    VARIANT_BOOL visible = 0, relative = 1, startAsBase = 0;
    ASSERT_EQ(api->get_Start(&start), S_OK);
    ASSERT_EQ(api->get_Stop(&stop), S_OK);
    ASSERT_EQ(api->get_Base(&base), S_OK);
    ASSERT_EQ(api->get_IsVisible(&visible), S_OK);
    ASSERT_EQ(api->get_ShowRelative(&relative), S_OK);
    ASSERT_EQ(api->get_UseStartAsBase(&startAsBase), S_OK);
    EXPECT_EQ(start.vt, VT_EMPTY);
    EXPECT_EQ(stop.vt, VT_EMPTY);
    EXPECT_EQ(base.vt, VT_EMPTY);
    EXPECT_EQ(visible, VARIANT_TRUE);
    EXPECT_EQ(relative, VARIANT_FALSE);
    EXPECT_EQ(startAsBase, VARIANT_TRUE);
    // Empty values count as 0 when read as numbers.
    EXPECT_EQ(scale->GetStartValue(), 0.0);
    EXPECT_EQ(scale->GetStopValue(), 0.0);
    EXPECT_EQ(scale->GetBaseValue(), 0.0);
    EXPECT_EQ(AfxOleGetLockCount(), locksBefore + 1); // the module stays loaded while it lives
}

TEST_F(KvScaleTest, RangeIsStoredAsPassedAndReadAsNumbers) {
    struct Case {
        COleVariant start;
        COleVariant stop;
        const char* locale;
        double startNumber;
        double stopNumber;
    };
    // The stored variant keeps its type and text; only the numeric reading converts. "12,5" is
    // 12.5 under the German locale, a true boolean reads as -1 because VARIANT_TRUE is -1, and an
    // empty stop reads as 0.
    const Case cases[] = {
        {COleVariant(u"12.5"), COleVariant(LONG(3)), "en_US", 12.5, 3.0},
        {COleVariant(u"12,5"), COleVariant(short(-4)), "de_DE", 12.5, -4.0},
        {COleVariant(u"twelve"), COleVariant(2.25), "en_US", 0.0, 2.25}, // unreadable text: 0
        {COleVariant(10.0), COleVariant(0.0), "en_US", 10.0, 0.0},       // start above stop
        {COleVariant(short(-1), VT_BOOL), COleVariant(), "en_US", -1.0, 0.0},
    };
    for (const Case& c : cases) {
        // Set before the range is stored and left in place while the numbers are read, so the
        // result holds whichever of the two steps converts.
        SetLocaleOverride(c.locale);
        ASSERT_EQ(api->SetRange(c.start, c.stop), S_OK);
        COleVariant start;
        ASSERT_EQ(api->get_Start(&start), S_OK);
        EXPECT_EQ(start.vt, c.start.vt);
        if (c.start.vt == VT_BSTR) {
            EXPECT_EQ(Text(start), Text(c.start));
        }
        EXPECT_EQ(scale->GetStartValue(), c.startNumber);
        EXPECT_EQ(scale->GetStopValue(), c.stopNumber);
    }
    // One V for each of the five ranges, including the unreadable text and the start above its
    // stop.
    EXPECT_EQ(sink.Take(), "VVVVV");
}

TEST_F(KvScaleTest, ByReferenceArgumentsAreStoredAsTheirValues) {
    double referent = 7.5;
    VARIANT byRef{};
    byRef.vt = VT_R8 | VT_BYREF;
    byRef.pdblVal = &referent;
    ASSERT_EQ(api->SetRange(byRef, byRef), S_OK);
    ASSERT_EQ(api->put_Base(byRef), S_OK);
    // Changing the variable after the calls tells a copy from a kept pointer: a stored reference
    // would now read 99 instead of 7.5.
    referent = 99.0;
    COleVariant start, base;
    ASSERT_EQ(api->get_Start(&start), S_OK);
    ASSERT_EQ(api->get_Base(&base), S_OK);
    EXPECT_EQ(start.vt, VT_R8);
    EXPECT_EQ(start.dblVal, 7.5);
    EXPECT_EQ(base.vt, VT_R8);
    EXPECT_EQ(scale->GetBaseValue(), 7.5);
}

// An object whose value property (DISPID_VALUE) is 42.
class ValueObject : public IDispatch {
public:
    HRESULT QueryInterface(REFIID riid, void** ppv) override {
        *ppv = riid == IID_IUnknown || riid == IID_IDispatch ? this : nullptr;
        if (*ppv == nullptr)
            return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++refs; }
    // Only counts and never deletes, because the object lives on the test's stack. The count
    // starts at 1, so reading 1 again later means that every AddRef was matched.
    ULONG Release() override { return --refs; }
    HRESULT GetTypeInfoCount(UINT* count) override {
        *count = 0;
        return S_OK;
    }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override {
        return DISP_E_UNKNOWNNAME;
    }
    HRESULT Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS*, VARIANT* result, EXCEPINFO*,
                   UINT*) override {
        // Answers nothing but a read of the default property, and only when there is somewhere to
        // put the result.
        if (id != DISPID_VALUE || (flags & DISPATCH_PROPERTYGET) == 0 || result == nullptr)
            return DISP_E_MEMBERNOTFOUND;
        VariantInit(result);
        result->vt = VT_R8;
        result->dblVal = 42.0;
        return S_OK;
    }
    ULONG refs = 1;
};

TEST_F(KvScaleTest, ObjectsAreStoredAsTheirValuesAndNeverHeld) {
    // A scale keeps values, not objects: an object given as start, stop or base is stored as its
    // value property, and one without a value (the scale itself, say) is refused. Holding the
    // object could keep it, or through it the scale, alive for ever.
    scale->SetRangeValues(1.0, 2.0);
    // Drops the V of the setup call, so the later check sees only the events of the calls under
    // test.
    sink.Take();
    ValueObject object;
    // A plain VARIANT has no destructor and takes no reference of its own, so the object's count
    // reflects only what the scale does.
    VARIANT withValue{};
    withValue.vt = VT_DISPATCH;
    withValue.pdispVal = &object;
    ASSERT_EQ(api->SetRange(withValue, COleVariant(50.0)), S_OK);
    ASSERT_EQ(api->put_Base(withValue), S_OK);
    COleVariant start, base;
    api->get_Start(&start);
    api->get_Base(&base);
    EXPECT_EQ(start.vt, VT_R8);
    EXPECT_EQ(scale->GetStartValue(), 42.0);
    EXPECT_EQ(scale->GetBaseValue(), 42.0);
    EXPECT_EQ(object.refs, 1u) << "no reference kept";
    // V from SetRange, then D from put_Base.
    EXPECT_EQ(sink.Take(), "VD");

    VARIANT itself{};
    itself.vt = VT_DISPATCH;
    itself.pdispVal = api;
    // The same object is refused as VT_UNKNOWN although it would hand out IDispatch if asked: the
    // variant's type decides, not what the object could provide.
    VARIANT unknown{};
    unknown.vt = VT_UNKNOWN;
    unknown.punkVal = &object;
    VARIANT array{};
    array.vt = VT_ARRAY | VT_VARIANT;
    array.parray = SafeArrayCreateVector(VT_VARIANT, 0, 1);
    // Each bad value is tried as start, stop and base. The 9.0 beside it is valid, so a range
    // stored by halves would show up in the checks after the loop.
    for (const VARIANT* bad : {&itself, &unknown, &array}) {
        EXPECT_EQ(api->SetRange(*bad, COleVariant(9.0)), DISP_E_TYPEMISMATCH) << bad->vt;
        EXPECT_EQ(api->SetRange(COleVariant(9.0), *bad), DISP_E_TYPEMISMATCH) << bad->vt;
        EXPECT_EQ(api->put_Base(*bad), DISP_E_TYPEMISMATCH) << bad->vt;
    }
    // The raw variant does not own the array, so the test frees it.
    SafeArrayDestroy(array.parray);
    EXPECT_EQ(scale->GetStartValue(), 42.0);
    EXPECT_EQ(scale->GetStopValue(), 50.0);
    EXPECT_EQ(object.refs, 1u);
    EXPECT_EQ(sink.Take(), "");
}

TEST_F(KvScaleTest, BaseFollowsStartUntilFixedOrSet) {
    scale->SetRangeValues(1.0, 2.0);
    // Fixing the base copies the current start; a later range leaves it.
    ASSERT_EQ(api->put_UseStartAsBase(VARIANT_FALSE), S_OK);
    scale->SetRangeValues(5.0, 6.0);
    COleVariant base;
    ASSERT_EQ(api->get_Base(&base), S_OK);
    EXPECT_EQ(base.dblVal, 1.0);
    VARIANT_BOOL startAsBase = 0;
    ASSERT_EQ(api->get_UseStartAsBase(&startAsBase), S_OK);
    EXPECT_EQ(startAsBase, VARIANT_FALSE);

    // An explicit base, then back to the start: Base reports the start, the owners' number
    // keeps the stored base.
    ASSERT_EQ(api->put_Base(COleVariant(3.0)), S_OK);
    // Any non-zero value switches the flag on, and it reads back as VARIANT_TRUE rather than 7.
    // IsVisible differs: it hands back the raw value it was given.
    ASSERT_EQ(api->put_UseStartAsBase(7), S_OK);
    ASSERT_EQ(api->get_Base(&base), S_OK);
    EXPECT_EQ(base.dblVal, 5.0);
    EXPECT_EQ(scale->GetBaseValue(), 3.0);
    ASSERT_EQ(api->get_UseStartAsBase(&startAsBase), S_OK);
    EXPECT_EQ(startAsBase, VARIANT_TRUE);

    // Changes only the stored number. The owners now read 4 while the interface, still following
    // the start, reports 5.
    scale->SetBaseValue(4.0);
    EXPECT_EQ(scale->GetBaseValue(), 4.0);
    ASSERT_EQ(api->get_Base(&base), S_OK); // still the start: SetBaseValue does not fix the base
    EXPECT_EQ(base.dblVal, 5.0);
}

// Which change fires which event, in order, after the new state is stored.
TEST_F(KvScaleTest, EachChangeFiresItsEventOnceToEverySink) {
    RecordingScaleSink second;
    DWORD cookie = 0;
    ASSERT_TRUE(AfxConnectionAdvise(api, IID_IKvChartScaleEvents, &second, FALSE, &cookie));
    std::vector<double> seenStarts;
    // Reads the scale from inside the event, so the recorded value shows whether the new range was
    // stored before the sink was told.
    sink.hook = [&](char) { seenStarts.push_back(scale->GetStartValue()); };

    struct Step {
        std::function<void()> change;
        const char* events;
    };
    // The two display flags are compared as raw values: a new scale holds -1 for visible, so
    // setting -1 again is silent while 1 fires. The base and UseStartAsBase are not compared and
    // fire on each call, even with the same value.
    const Step steps[] = {
        {[&] { api->SetRange(COleVariant(1.0), COleVariant(2.0)); }, "V"},
        {[&] { scale->SetRangeValues(3.0, 4.0); }, "V"},
        {[&] { api->put_IsVisible(VARIANT_TRUE); }, ""}, // unchanged
        {[&] { api->put_IsVisible(1); }, "D"},           // -1 -> 1 is a change
        {[&] { api->put_ShowRelative(VARIANT_FALSE); }, ""},
        {[&] { api->put_ShowRelative(VARIANT_TRUE); }, "D"},
        {[&] { api->put_Base(COleVariant(1.0)); }, "D"},
        {[&] { api->put_Base(COleVariant(1.0)); }, "D"}, // every time
        {[&] { api->put_UseStartAsBase(VARIANT_TRUE); }, "D"},
        {[&] { api->put_UseStartAsBase(VARIANT_TRUE); }, "D"},
        {[&] { scale->SetBaseValue(2.0); }, "D"},
    };
    for (const Step& step : steps) {
        step.change();
        // Emptied after each step, so a stray or repeated event is reported at the step that
        // caused it.
        EXPECT_EQ(sink.Take(), step.events);
        EXPECT_EQ(second.Take(), step.events);
    }
    VARIANT_BOOL visible = 0;
    api->get_IsVisible(&visible);
    EXPECT_EQ(visible, 1); // stored unchanged
    EXPECT_TRUE(scale->IsVisible());
    EXPECT_EQ(seenStarts.front(), 1.0); // the sink saw the new range
    // The first two steps are the range changes, so the first two entries are their starts.
    EXPECT_EQ(seenStarts[1], 3.0);
    // The second sink is a local connected without a counted reference, so it has to be detached
    // before it goes out of scope.
    EXPECT_TRUE(AfxConnectionUnadvise(api, IID_IKvChartScaleEvents, &second, FALSE, cookie));
}

TEST_F(KvScaleTest, EventsCarryTheScalesOwnDispatchInterface) {
    IKvChartScale* asScale = nullptr;
    IDispatch* asDispatch = nullptr;
    ASSERT_EQ(api->QueryInterface(IID_IKvChartScale, reinterpret_cast<void**>(&asScale)), S_OK);
    ASSERT_EQ(api->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&asDispatch)), S_OK);
    EXPECT_EQ(static_cast<IDispatch*>(asScale), asDispatch);
    // Taken after both queries, so their references are already included and only the event can
    // alter the count.
    const ULONG refsBefore = scale->GetRefCount();
    scale->SetRangeValues(0.0, 1.0);
    ASSERT_EQ(sink.events.size(), 1u);
    // A sink can compare this pointer with the one it got from QueryInterface to tell which scale
    // has changed.
    EXPECT_EQ(sink.events[0].source, asDispatch);
    EXPECT_EQ(scale->GetRefCount(), refsBefore); // no reference left behind
    asScale->Release();
    asDispatch->Release();
}

TEST_F(KvScaleTest, ASinkMayReleaseTheLastReferenceWhileNotified) {
    IKvChartScale* held = nullptr;
    ASSERT_EQ(api->QueryInterface(IID_IKvChartScale, reinterpret_cast<void**>(&held)), S_OK);
    // Clearing the pointer makes the release happen once, however many events arrive.
    sink.hook = [&](char) {
        if (held != nullptr) {
            held->Release();
            held = nullptr;
        }
    };
    // The owner's reference goes first; the host's reference is released inside the event.
    scale->ExternalRelease();
    KvScale* gone = scale;
    scale = nullptr; // TearDown must not touch it
    // The host's reference is now the last one and goes away inside this call, so the scale has to
    // stay alive until its own method has finished. TearDown's object count then shows that it
    // really was destroyed.
    gone->SetRangeValues(1.0, 2.0);
    EXPECT_EQ(sink.Take(), "V");
}

TEST_F(KvScaleTest, BadArgumentsAreRefusedAndChangeNothing) {
    scale->SetRangeValues(1.0, 2.0);
    sink.Take();
    VARIANT bad{};
    bad.vt = 0x0FFF; // no such variant type
    struct Case {
        const char* what;
        HRESULT got;
        HRESULT expected;
    };
    VARIANT_BOOL* noBool = nullptr;
    VARIANT* noVariant = nullptr;
    // The calls run while the table is being built, from top to bottom; the loop only compares
    // their results. The state checks further down therefore cover all of them together.
    const Case cases[] = {
        {"get_Start null", api->get_Start(noVariant), E_POINTER},
        {"get_Stop null", api->get_Stop(noVariant), E_POINTER},
        {"get_Base null", api->get_Base(noVariant), E_POINTER},
        {"get_IsVisible null", api->get_IsVisible(noBool), E_POINTER},
        {"get_ShowRelative null", api->get_ShowRelative(noBool), E_POINTER},
        {"get_UseStartAsBase null", api->get_UseStartAsBase(noBool), E_POINTER},
        {"put_Base bad type", api->put_Base(bad), DISP_E_BADVARTYPE},
        {"SetRange bad start", api->SetRange(bad, COleVariant(9.0)), DISP_E_BADVARTYPE},
        {"SetRange bad stop", api->SetRange(COleVariant(9.0), bad), DISP_E_BADVARTYPE},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.got, c.expected) << c.what;
    // In the "bad stop" case the start was a valid 9.0. Finding 1.0 here means that both arguments
    // are accepted before either is stored.
    EXPECT_EQ(scale->GetStartValue(), 1.0);
    EXPECT_EQ(scale->GetStopValue(), 2.0);
    VARIANT_BOOL startAsBase = 0;
    api->get_UseStartAsBase(&startAsBase);
    // A refused base must not stop the base from following the start.
    EXPECT_EQ(startAsBase, VARIANT_TRUE);
    EXPECT_EQ(sink.Take(), "");
}

TEST_F(KvScaleTest, LateBoundAccessByName) {
    IDispatch* dispatch = api;
    // Written in lower case on purpose: names are matched without regard to case.
    LPOLESTR names[] = {const_cast<LPOLESTR>(u"setrange")};
    DISPID setRange = 0;
    ASSERT_EQ(dispatch->GetIDsOfNames(IID_NULL, names, 1, 0, &setRange), S_OK);
    // The number is part of the contract, since a host may store it and call without looking the
    // name up; the calls below use it directly.
    EXPECT_EQ(setRange, 10);

    // SetRange("2.5", 8): arguments travel last first.
    COleVariant args[] = {COleVariant(LONG(8)), COleVariant(u"2.5")};
    DISPPARAMS params{args, nullptr, 2, 0};
    ASSERT_EQ(
        dispatch->Invoke(10, IID_NULL, 0, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr),
        S_OK);
    EXPECT_EQ(scale->GetStartValue(), 2.5);
    EXPECT_EQ(scale->GetStopValue(), 8.0);
    EXPECT_EQ(sink.Take(), "V");

    // IsVisible = 0 as a property put, then read back.
    COleVariant hidden(short(0), VT_BOOL);
    // Automation requires the new value of a property put to be a named argument with this id,
    // hence the counts of one argument and one name below.
    DISPID putId = DISPID_PROPERTYPUT;
    DISPPARAMS put{&hidden, &putId, 1, 1};
    ASSERT_EQ(
        dispatch->Invoke(4, IID_NULL, 0, DISPATCH_PROPERTYPUT, &put, nullptr, nullptr, nullptr),
        S_OK);
    EXPECT_FALSE(scale->IsVisible());
    COleVariant result;
    DISPPARAMS none{};
    ASSERT_EQ(
        dispatch->Invoke(4, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &result, nullptr, nullptr),
        S_OK);
    EXPECT_EQ(result.vt, VT_BOOL);
    EXPECT_EQ(result.boolVal, VARIANT_FALSE);

    // Start comes back as the text it was given.
    ASSERT_EQ(
        dispatch->Invoke(1, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &result, nullptr, nullptr),
        S_OK);
    // The number 2.5 was read from this text earlier, yet the text itself is what the scale keeps.
    EXPECT_EQ(Text(result), u"2.5");

    // One argument more than SetRange takes: the call must be refused, not run with the surplus
    // ignored.
    COleVariant three[] = {COleVariant(1.0), COleVariant(2.0), COleVariant(3.0)};
    DISPPARAMS tooMany{three, nullptr, 3, 0};
    EXPECT_EQ(
        dispatch->Invoke(10, IID_NULL, 0, DISPATCH_METHOD, &tooMany, nullptr, nullptr, nullptr),
        DISP_E_BADPARAMCOUNT);
    LPOLESTR unknown[] = {const_cast<LPOLESTR>(u"Minimum")};
    DISPID id = 0;
    EXPECT_EQ(dispatch->GetIDsOfNames(IID_NULL, unknown, 1, 0, &id), DISP_E_UNKNOWNNAME);
    // The V was taken earlier, so the only event left is the D from hiding the scale. The refused
    // call fired none.
    EXPECT_EQ(sink.Take(), "D");
}
