// Late binding through member tables: names, argument order and kinds, conversions, out
// parameters, optional arguments and the standard dispatch errors.
#include "TestWidget.h"

#include "platform/ole/DispTable.h"
#include "plotvia/ComApi.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

// One late-bound call. Positional arguments are given in declaration order; named arguments
// (id, value) go first in rgvarg, as automation callers lay them out.
struct Invocation {
    HRESULT hr = S_OK;
    COleVariant result;
    // No call here has enough arguments to report this index, so finding it afterwards means that
    // Invoke named no argument.
    UINT argErr = 0xFFFF;
};

// Arguments are shallow copies: the caller's variants outlive the call.
Invocation Invoke(IDispatch* d, DISPID id, WORD flags, std::vector<VARIANT> positional,
                  std::vector<std::pair<DISPID, VARIANT>> named = {}) {
    std::vector<VARIANT> rgvarg;
    std::vector<DISPID> ids;
    // Entry i of the id array belongs to entry i of rgvarg, so both are filled in step and before
    // any positional argument is added.
    for (auto& [nid, v] : named) {
        rgvarg.push_back(v);
        ids.push_back(nid);
    }
    // Automation stores positional arguments last to first: a call with 1, 2, 0.5 is laid out as
    // 0.5, 2, 1. The argument index reported on an error counts in this layout, so index 0 is the
    // last positional argument when none is named.
    for (auto it = positional.rbegin(); it != positional.rend(); ++it)
        rgvarg.push_back(*it);
    DISPPARAMS dp;
    dp.rgvarg = rgvarg.empty() ? nullptr : rgvarg.data();
    dp.rgdispidNamedArgs = ids.empty() ? nullptr : ids.data();
    dp.cArgs = static_cast<UINT>(rgvarg.size());
    dp.cNamedArgs = static_cast<UINT>(ids.size());
    Invocation out;
    out.hr = d->Invoke(id, IID_NULL, 0, flags, &dp, &out.result, nullptr, &out.argErr);
    return out;
}

// A property put passes the new value as a named argument with the reserved id DISPID_PROPERTYPUT,
// not as a positional one.
Invocation Put(IDispatch* d, DISPID id, const COleVariant& value) {
    return Invoke(d, id, DISPATCH_PROPERTYPUT, {}, {{DISPID_PROPERTYPUT, value}});
}

class DispatchTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_live = CCmdTarget::GetLiveObjectCount();
        m_widget = new TestWidget;
        // FALSE asks for the pointer without a reference of its own, so m_disp is not released and
        // is valid only as long as m_widget lives.
        m_disp = m_widget->GetIDispatch(FALSE);
    }
    void TearDown() override {
        // Gives up the reference that came with new. Variants local to the test body are already
        // destroyed by now, so an object still counted below means that a call kept or lost a
        // reference.
        m_widget->ExternalRelease();
        EXPECT_EQ(CCmdTarget::GetLiveObjectCount(), m_live);
    }
    long m_live = 0;
    TestWidget* m_widget = nullptr;
    IDispatch* m_disp = nullptr;
};

TEST_F(DispatchTest, NamesResolveWithoutRegardToCase) {
    std::u16string member = u"sUM";
    std::u16string p1 = u"c";
    std::u16string p2 = u"A";
    // The first name is the member and the others are its parameters. The member yields its
    // dispatch id, a parameter its position in the declaration: A is 0 and C is 2.
    LPOLESTR names[] = {member.data(), p1.data(), p2.data()};
    DISPID ids[3] = {};
    ASSERT_EQ(m_disp->GetIDsOfNames(IID_NULL, names, 3, 0, ids), S_OK);
    EXPECT_EQ(ids[0], 10);
    EXPECT_EQ(ids[1], 2);
    EXPECT_EQ(ids[2], 0);

    std::u16string unknownParam = u"Nope";
    names[1] = unknownParam.data();
    // One unknown parameter fails the whole request, yet the ids that were found are still filled
    // in, and DISPID_UNKNOWN marks the name that was not.
    EXPECT_EQ(m_disp->GetIDsOfNames(IID_NULL, names, 2, 0, ids), DISP_E_UNKNOWNNAME);
    EXPECT_EQ(ids[0], 10);
    EXPECT_EQ(ids[1], DISPID_UNKNOWN);

    std::u16string unknown = u"Missing";
    names[0] = unknown.data();
    EXPECT_EQ(m_disp->GetIDsOfNames(IID_NULL, names, 1, 0, ids), DISP_E_UNKNOWNNAME);
    EXPECT_EQ(ids[0], DISPID_UNKNOWN);
}

TEST_F(DispatchTest, PropertiesReachTheEarlyBoundMethods) {
    EXPECT_EQ(Put(m_disp, 1, COleVariant(u"12.5")).hr, S_OK); // text converted to double
    EXPECT_DOUBLE_EQ(m_widget->m_value, 12.5);
    Invocation get = Invoke(m_disp, 1, DISPATCH_PROPERTYGET, {});
    ASSERT_EQ(get.hr, S_OK);
    EXPECT_EQ(get.result.vt, VT_R8);
    EXPECT_DOUBLE_EQ(get.result.dblVal, 12.5);

    EXPECT_EQ(Put(m_disp, 2, COleVariant(LONG{1})).hr, S_OK); // 1 as a boolean is true
    EXPECT_EQ(m_widget->m_flag, VARIANT_TRUE);
    // Callers whose syntax does not tell a property read from a method call send both flags, so
    // the pair must find the getter too.
    Invocation flag = Invoke(m_disp, 2, DISPATCH_PROPERTYGET | DISPATCH_METHOD, {});
    EXPECT_EQ(flag.result.vt, VT_BOOL);
    EXPECT_EQ(flag.result.boolVal, VARIANT_TRUE);

    // The number becomes text without a decimal part, so 42.0 is stored as "42".
    EXPECT_EQ(Put(m_disp, 3, COleVariant(42.0)).hr, S_OK);
    EXPECT_EQ(m_widget->m_name, u"42");
    Invocation name = Invoke(m_disp, 3, DISPATCH_PROPERTYGET, {});
    EXPECT_EQ(name.result.vt, VT_BSTR);
    EXPECT_EQ(BstrToU16(name.result.bstrVal), u"42");

    Invocation count = Invoke(m_disp, 4, DISPATCH_PROPERTYGET, {}); // C++ long as VT_I4
    EXPECT_EQ(count.result.vt, VT_I4);
    EXPECT_EQ(count.result.lVal, 7);
}

TEST_F(DispatchTest, PositionalAndNamedArgumentsLandInTheirParameters) {
    // The expected results fit 100 * A + 10 * B + C: 1, 2 and 0.5 give 120.5. Each argument has
    // its own decimal place, so two swapped arguments would change the sum.
    Invocation positional = Invoke(m_disp, 10, DISPATCH_METHOD,
                                   {COleVariant(LONG{1}), COleVariant(short{2}), COleVariant(0.5)});
    EXPECT_EQ(positional.hr, S_OK);
    EXPECT_DOUBLE_EQ(positional.result.dblVal, 120.5);

    // A positional, C and B by name (out of order).
    Invocation named = Invoke(m_disp, 10, DISPATCH_METHOD, {COleVariant(LONG{3})},
                              {{2, COleVariant(0.25)}, {1, COleVariant(u"4")}});
    // Here A is 3, B is the text "4" converted to a number and C is 0.25, although C was passed
    // before B.
    EXPECT_EQ(named.hr, S_OK);
    EXPECT_DOUBLE_EQ(named.result.dblVal, 340.25);

    Invocation variant =
        Invoke(m_disp, 11, DISPATCH_METHOD, {COleVariant(u"x="), COleVariant(LONG{5})});
    EXPECT_EQ(BstrToU16(variant.result.bstrVal), u"x=5");
}

TEST_F(DispatchTest, OptionalArgumentsTakeTheirDefaults) {
    // The results fit this value times the argument with a default of 2: 1.5 gives 3.0 when the
    // argument is left out and 6.0 when it is 4.
    m_widget->m_value = 1.5;
    EXPECT_DOUBLE_EQ(Invoke(m_disp, 13, DISPATCH_METHOD, {}).result.dblVal, 3.0);
    EXPECT_DOUBLE_EQ(Invoke(m_disp, 13, DISPATCH_METHOD, {COleVariant(LONG{4})}).result.dblVal,
                     6.0);
    COleVariant missing(LONG{DISP_E_PARAMNOTFOUND}, VT_ERROR); // how callers skip an argument
    EXPECT_DOUBLE_EQ(Invoke(m_disp, 13, DISPATCH_METHOD, {missing}).result.dblVal, 3.0);

    // An optional VARIANT without a default arrives as the "missing" error value.
    EXPECT_EQ(Invoke(m_disp, 14, DISPATCH_METHOD, {}).result.lVal, -1);
    // The member answers with the type of the variant it received, so VT_R8 shows that the double
    // arrived unconverted.
    EXPECT_EQ(Invoke(m_disp, 14, DISPATCH_METHOD, {COleVariant(2.0)}).result.lVal, VT_R8);
}

TEST_F(DispatchTest, OutParametersWriteThroughReferences) {
    LONG first = 41;
    COleVariant second; // receives the value through a by-reference variant
    // The two variants only point at locals of this test and own nothing, so they are not cleared.
    // The first refers to a plain LONG of fixed type; the second refers to an empty variant, whose
    // type is set by the call.
    VARIANT a;
    VariantInit(&a);
    a.vt = VT_BYREF | VT_I4;
    a.plVal = &first;
    VARIANT b;
    VariantInit(&b);
    b.vt = VT_BYREF | VT_VARIANT;
    b.pvarVal = &second;
    EXPECT_EQ(Invoke(m_disp, 12, DISPATCH_METHOD, {a, b}).hr, S_OK);
    EXPECT_EQ(first, 42);
    EXPECT_EQ(second.vt, VT_R8);
    EXPECT_DOUBLE_EQ(second.dblVal, 2.5);

    // A VARIANT* out parameter gets the caller's variant itself.
    COleVariant echoed;
    VARIANT out;
    VariantInit(&out);
    out.vt = VT_BYREF | VT_VARIANT;
    out.pvarVal = &echoed;
    EXPECT_EQ(Invoke(m_disp, 21, DISPATCH_METHOD, {COleVariant(u"hi"), out}).hr, S_OK);
    EXPECT_EQ(BstrToU16(echoed.bstrVal), u"hi");
}

TEST_F(DispatchTest, InterfacesAndRecordsTravelAsTheirTypes) {
    Invocation child = Invoke(m_disp, 16, DISPATCH_PROPERTYGET, {});
    ASSERT_EQ(child.result.vt, VT_DISPATCH);
    ASSERT_NE(child.result.pdispVal, nullptr);
    // The member tells whether it was handed the widget itself, so passing the widget must give
    // true and passing its child false.
    COleVariant self(m_disp);
    EXPECT_EQ(Invoke(m_disp, 15, DISPATCH_METHOD, {self}).result.boolVal, VARIANT_TRUE);
    EXPECT_EQ(Invoke(m_disp, 15, DISPATCH_METHOD, {child.result}).result.boolVal, VARIANT_FALSE);

    // The two halves differ, so swapping them or losing one on the way would be seen.
    FILETIME stamp{0x89ABCDEF, 0x01234567};
    VARIANT rec;
    VariantInit(&rec);
    rec.vt = VT_RECORD;
    rec.pvRecord = &stamp;
    EXPECT_EQ(Invoke(m_disp, 20, DISPATCH_METHOD, {rec}).hr, S_OK);
    EXPECT_EQ(m_widget->m_stamp.dwHighDateTime, 0x01234567u);
    Invocation got = Invoke(m_disp, 19, DISPATCH_PROPERTYGET, {});
    ASSERT_EQ(got.result.vt, VT_RECORD);
    EXPECT_EQ(static_cast<FILETIME*>(got.result.pvRecord)->dwLowDateTime, 0x89ABCDEFu);
    COleVariant copy(got.result); // a record the runtime made can be copied
    // The copy has its own memory with the same content, so each variant can free its record
    // without affecting the other.
    EXPECT_NE(copy.pvRecord, got.result.pvRecord);
    EXPECT_EQ(static_cast<FILETIME*>(copy.pvRecord)->dwHighDateTime, 0x01234567u);
}

TEST_F(DispatchTest, ErrorsAreTheStandardCodes) {
    // The rows below hold shallow copies, so these variants must outlive the loop. Built as
    // temporaries inside the table, the string of junk would be freed before its call.
    COleVariant one(LONG{1});
    COleVariant two(short{2});
    COleVariant half(0.5);
    COleVariant junk(u"twelve");
    COleVariant big(1e12);
    COleVariant plainLong(LONG{5});
    struct Case {
        const char* what;
        DISPID id;
        WORD flags;
        std::vector<VARIANT> args;
        HRESULT hr;
        UINT argErr; // 0xFFFF: not set
    };
    // The last column counts from the end of the argument list: junk is the second of three and
    // gives 1, big is the first of three and gives 2. Errors that concern no single argument leave
    // it unset.
    const Case cases[] = {
        {"unknown member", 99, DISPATCH_METHOD, {}, DISP_E_MEMBERNOTFOUND, 0xFFFF},
        {"put of a read-only property",
         4,
         DISPATCH_PROPERTYPUT,
         {one},
         DISP_E_MEMBERNOTFOUND,
         0xFFFF},
        {"too many arguments",
         10,
         DISPATCH_METHOD,
         {one, two, half, one},
         DISP_E_BADPARAMCOUNT,
         0xFFFF},
        {"missing required argument",
         10,
         DISPATCH_METHOD,
         {one, two},
         DISP_E_PARAMNOTOPTIONAL,
         0xFFFF},
        {"text that is no number", 10, DISPATCH_METHOD, {one, junk, half}, DISP_E_TYPEMISMATCH, 1},
        {"number too big for 16 bits", 10, DISPATCH_METHOD, {big, two, half}, DISP_E_OVERFLOW, 2},
        {"out parameter passed by value", 12, DISPATCH_METHOD, {one, half}, DISP_E_TYPEMISMATCH, 1},
        {"not an interface", 15, DISPATCH_METHOD, {plainLong}, DISP_E_TYPEMISMATCH, 0},
        {"member's own failure", 17, DISPATCH_METHOD, {}, E_NOTIMPL, 0xFFFF},
        {"exception inside the member", 18, DISPATCH_METHOD, {}, E_FAIL, 0xFFFF},
    };
    for (const Case& c : cases) {
        Invocation r = Invoke(m_disp, c.id, c.flags, c.args);
        EXPECT_EQ(r.hr, c.hr) << c.what;
        EXPECT_EQ(r.argErr, c.argErr) << c.what;
    }
    EXPECT_EQ(m_widget->m_calls, 0); // no failed call reached the method

    // Sum has no parameter with id 7. The named argument stands first in rgvarg, so the reported
    // index is 0.
    Invocation badName = Invoke(m_disp, 10, DISPATCH_METHOD, {one}, {{7, half}});
    EXPECT_EQ(badName.hr, DISP_E_PARAMNOTFOUND);
    EXPECT_EQ(badName.argErr, 0u);
    DISPPARAMS none;
    // The interface id passed to Invoke is reserved and must be IID_NULL; another id is refused.
    EXPECT_EQ(
        m_disp->Invoke(10, IID_IDispatch, 0, DISPATCH_METHOD, &none, nullptr, nullptr, nullptr),
        DISP_E_UNKNOWNINTERFACE);
}

TEST_F(DispatchTest, AnObjectConvertsThroughItsValueProperty) {
    m_widget->m_value = 2.5;
    COleVariant object(m_disp);
    COleVariant text;
    ASSERT_EQ(VariantChangeType(&text, &object, 0, VT_BSTR), S_OK);
    EXPECT_EQ(BstrToU16(text.bstrVal), u"2.5");
    // This flag forbids reading the value property, and without it an object has no way to become
    // a number.
    EXPECT_EQ(VariantChangeType(&text, &object, VARIANT_NOVALUEPROP, VT_R8), DISP_E_TYPEMISMATCH);
    // Passed for a text parameter, the object gives its value.
    EXPECT_EQ(Put(m_disp, 3, object).hr, S_OK);
    EXPECT_EQ(m_widget->m_name, u"2.5");
}

TEST_F(DispatchTest, ErrorInformationIsClaimedForTheOwnInterfaceOnly) {
    ISupportErrorInfo* info = nullptr;
    ASSERT_EQ(m_disp->QueryInterface(IID_ISupportErrorInfo, reinterpret_cast<void**>(&info)), S_OK);
    EXPECT_EQ(info->InterfaceSupportsErrorInfo(IID_ITestWidget), S_OK);
    // The object does implement IDispatch, but error information is promised only for the
    // interface it was written for.
    EXPECT_EQ(info->InterfaceSupportsErrorInfo(IID_IDispatch), S_FALSE);
    info->Release();
}

TEST_F(DispatchTest, TypeInformationDescribesTheTable) {
    UINT count = 0;
    EXPECT_EQ(m_disp->GetTypeInfoCount(&count), S_OK);
    EXPECT_EQ(count, 1u);
    ITypeInfo* ti = nullptr;
    // There is one type information, at index 0, so index 1 is already out of range.
    EXPECT_EQ(m_disp->GetTypeInfo(1, 0, &ti), DISP_E_BADINDEX);
    ASSERT_EQ(m_disp->GetTypeInfo(0, 0, &ti), S_OK);
    const CDispInterface* table = ti->GetDispInterface();
    // A property's get and put share one id, so the lookup needs the kind of call as well as the
    // id.
    const CDispMember* scale = table->FindMember(13, DISPATCH_METHOD);
    ASSERT_NE(scale, nullptr);
    ASSERT_EQ(scale->params.size(), 1u);
    EXPECT_TRUE(scale->params[0].optional);
    EXPECT_EQ(scale->params[0].vt, VT_I4);
    EXPECT_EQ(scale->retvalVt, VT_R8);
    const CDispMember* pair = table->FindMember(u"getpair");
    ASSERT_NE(pair, nullptr);
    EXPECT_TRUE(pair->params[0].out);
    // An out parameter is not a return value: the results of this member come back through its
    // arguments alone.
    EXPECT_FALSE(pair->hasRetval);
    EXPECT_TRUE(table->FindMember(19, DISPATCH_PROPERTYGET)->hidden);
    // The new value is the last parameter of a put, after any others, hence back().
    EXPECT_EQ(table->FindMember(2, DISPATCH_PROPERTYPUT)->params.back().vt, VT_BOOL);
    BSTR name = nullptr;
    // Outputs that are not wanted may be null. The returned name belongs to the caller, who frees
    // it.
    EXPECT_EQ(ti->GetDocumentation(10, &name, nullptr, nullptr, nullptr), S_OK);
    EXPECT_EQ(BstrToU16(name), u"Sum");
    SysFreeString(name);
    ti->Release();
}

TEST(DispTableTest, MismatchedParameterNamesAreRejected) {
    // Sum takes three parameters and only one name is given. The mismatch is thrown while the
    // entry is being built, so a wrong table shows itself before a call goes through it.
    EXPECT_THROW(DispMethod(1, u"Sum", &ITestWidget::Sum, {u"A"}), std::logic_error);
    // The getter yields a double, which contradicts the declared VT_BSTR.
    EXPECT_THROW(DispGet(1, u"Value", &ITestWidget::get_Value).Type(VT_BSTR), std::logic_error);
}

} // namespace
