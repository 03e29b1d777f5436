// A small automation object for the dispatch tests: one dual interface with a member of every
// argument kind the member tables support.
#pragma once

#include "platform/ole/CCmdTarget.h"
#include "platform/ole/CInterfacePart.h"
#include "platform/ole/COleVariant.h"
#include "platform/ole/CSupportErrorInfoPart.h"

#include <stdexcept>
#include <string>

inline constexpr IID IID_ITestWidget = {
    0x1F2E3D4C, 0x0001, 0x4000, {0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01}};

// Results come back through pointers and the HRESULT carries only the status. A pointer that
// testWidgetTable names, like both of GetPair or the out of Echo, is an argument the caller
// supplies; an unnamed last one is the result. A change of signature here needs the same change in
// the table and in XWidget.
class ITestWidget : public IDispatch {
public:
    virtual HRESULT get_Value(double* pVal) = 0;
    virtual HRESULT put_Value(double v) = 0;
    virtual HRESULT get_Flag(VARIANT_BOOL* pVal) = 0;
    virtual HRESULT put_Flag(VARIANT_BOOL v) = 0;
    virtual HRESULT get_Name(BSTR* pVal) = 0;
    virtual HRESULT put_Name(BSTR v) = 0;
    virtual HRESULT get_Count(long* pVal) = 0;
    virtual HRESULT Sum(LONG a, SHORT b, double c, double* result) = 0;
    virtual HRESULT Concat(BSTR a, VARIANT b, BSTR* result) = 0;
    virtual HRESULT GetPair(LONG* first, double* second) = 0;
    virtual HRESULT Scale(LONG factor, double* result) = 0;
    virtual HRESULT KindOf(VARIANT value, LONG* vt) = 0;
    virtual HRESULT IsSame(ITestWidget* other, VARIANT_BOOL* same) = 0;
    virtual HRESULT get_Child(ITestWidget** ppChild) = 0;
    virtual HRESULT Fail() = 0;
    virtual HRESULT Throw() = 0;
    virtual HRESULT get_Stamp(FILETIME* pVal) = 0;
    virtual HRESULT SetStamp(FILETIME stamp) = 0;
    virtual HRESULT Echo(VARIANT in, VARIANT* out) = 0;
};
PLV_DECLARE_IID(ITestWidget, IID_ITestWidget);

class CDispInterface;
extern const CDispInterface testWidgetTable;

// One XWidget part serves both ITestWidget and IDispatch, so the two interfaces share the state
// kept in the public fields, which a test can set or read directly.
class TestWidget : public CCmdTarget {
public:
    TestWidget() {
        AddInterface<ITestWidget>(&m_xWidget);
        AddInterface<IDispatch>(&m_xWidget);
        AddInterface<ISupportErrorInfo>(&m_xErrorInfo);
    }
    // Gives up the reference that get_Child kept from creating the child. A client that still
    // holds its own reference keeps the child alive after the parent is gone.
    ~TestWidget() override {
        if (m_child != nullptr)
            m_child->ExternalRelease();
    }
    ITestWidget* Widget() { return &m_xWidget; }

    double m_value = 0.0;
    VARIANT_BOOL m_flag = VARIANT_FALSE;
    std::u16string m_name;
    FILETIME m_stamp{};
    // Null until get_Child is first called, then the same object until the destructor.
    TestWidget* m_child = nullptr;
    // Raised by Sum, so a test can tell whether a call reached the method body.
    int m_calls = 0;

    class XWidget : public CInterfacePart<TestWidget, ITestWidget> {
    public:
        using CInterfacePart::CInterfacePart;
        HRESULT get_Value(double* p) override { return Set(p, Outer()->m_value); }
        HRESULT put_Value(double v) override {
            Outer()->m_value = v;
            return S_OK;
        }
        HRESULT get_Flag(VARIANT_BOOL* p) override { return Set(p, Outer()->m_flag); }
        HRESULT put_Flag(VARIANT_BOOL v) override {
            Outer()->m_flag = v;
            return S_OK;
        }
        // The new string belongs to the caller, who must free it.
        HRESULT get_Name(BSTR* p) override {
            *p = SysAllocStringU16(Outer()->m_name);
            return S_OK;
        }
        HRESULT put_Name(BSTR v) override {
            Outer()->m_name = BstrToU16(v);
            return S_OK;
        }
        // The suffix in 7L matters: Set deduces one type from both arguments, and an int would not
        // match the long pointer.
        HRESULT get_Count(long* p) override { return Set(p, 7L); }
        // The weights show swapped or lost arguments: 1, 2 and 3 give 123, while 3, 2 and 1 give
        // 321.
        HRESULT Sum(LONG a, SHORT b, double c, double* result) override {
            ++Outer()->m_calls;
            *result = a * 100.0 + b * 10.0 + c;
            return S_OK;
        }
        // Coerces b to text first, so "ab" and the number 7 give "ab7". If the coercion fails, its
        // error is returned and result is not written.
        HRESULT Concat(BSTR a, VARIANT b, BSTR* result) override {
            COleVariant text;
            HRESULT hr = VariantChangeType(&text, &b, 0, VT_BSTR);
            if (FAILED(hr))
                return hr;
            *result = SysAllocStringU16(BstrToU16(a) + BstrToU16(text.bstrVal));
            return S_OK;
        }
        HRESULT GetPair(LONG* first, double* second) override {
            *first += 1; // in-out: proves the caller's value arrived
            *second = 2.5;
            return S_OK;
        }
        HRESULT Scale(LONG factor, double* result) override {
            *result = factor * Outer()->m_value;
            return S_OK;
        }
        // Reports the type that arrived, such as 3 for VT_I4. An omitted optional argument arrives
        // as VT_ERROR with DISP_E_PARAMNOTFOUND and gives -1; another error code gives 0.
        HRESULT KindOf(VARIANT value, LONG* vt) override {
            *vt = value.vt == VT_ERROR ? -static_cast<LONG>(value.scode == DISP_E_PARAMNOTFOUND)
                                       : value.vt;
            return S_OK;
        }
        HRESULT IsSame(ITestWidget* other, VARIANT_BOOL* same) override {
            *same = other == this ? VARIANT_TRUE : VARIANT_FALSE;
            return S_OK;
        }
        // Creates the child on first use. The AddRef is the caller's own reference, separate from
        // the one m_child keeps.
        HRESULT get_Child(ITestWidget** pp) override {
            TestWidget* o = Outer();
            if (o->m_child == nullptr)
                o->m_child = new TestWidget;
            *pp = o->m_child->Widget();
            (*pp)->AddRef();
            return S_OK;
        }
        HRESULT Fail() override { return E_NOTIMPL; }
        // Lets a C++ exception leave the method, unlike Fail, which reports its failure as an
        // HRESULT.
        HRESULT Throw() override { throw std::runtime_error("boom"); }
        HRESULT get_Stamp(FILETIME* p) override { return Set(p, Outer()->m_stamp); }
        HRESULT SetStamp(FILETIME stamp) override {
            Outer()->m_stamp = stamp;
            return S_OK;
        }
        // Follows a by-reference input, so out receives a value of its own. VariantCopyInd clears
        // the destination first, so out must already be a valid variant.
        HRESULT Echo(VARIANT in, VARIANT* out) override { return VariantCopyInd(out, &in); }

    private:
        template <class T> static HRESULT Set(T* p, T v) {
            *p = v;
            return S_OK;
        }
    } m_xWidget{this};
    CSupportErrorInfoPart<TestWidget> m_xErrorInfo{this, IID_ITestWidget};
};
