// Late-bound calls at random on every automation object reachable from a chart control: members
// by table or by made-up name, any dispatch flags, argument lists of any length and variants of
// any kind (objects of the storm among them). Objects that calls hand out join the storm. Every
// call must come back with a status (never crash); at the end, once every reference is given
// back, no automation object may be left alive.
#include "axes/KvTrendGrid.h"
#include "control/KvPlotvia.h"
#include "include/plotvia/PlotviaHost.h"
#include "kvsamples/KvMemorySampleSource.h"
#include "platform/ole/CCmdTarget.h"
#include "platform/ole/DispTable.h"
#include "platform/sys/RegistryStore.h"
#include "platform/win/WinUser.h"
#include "plotvia/ITypeInfo.h"
#include "plotvia/OleAuto.h"
#include "scales/KvTimeScale.h"
#include "trends/KvTrends.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

namespace {

// Each input gets its own host window and chart control, whose objects and a small sample source
// seed a Storm of at most 200 steps steered by the input's bytes. A step either pumps messages or
// picks a target, chooses a member, builds the arguments, invokes it and sorts what comes back.
// Returned dispatch objects enter the list that targets and object arguments are drawn from, so
// later steps can build on earlier ones. The storm owns references, so it must be gone before the
// control is released and the live objects are compared with the count taken at the start.
constexpr size_t kMaxObjects = 48;
constexpr int kMaxCalls = 200;
// Sizes the argument array and every array in Slots, so InvokeOne cuts a longer list to this
// length before it indexes them.
constexpr int kMaxArgs = 6;

// Each entry of the two lists owns one reference and stays until the storm ends, so a picked
// pointer remains valid during a call whatever that call releases. An object handed out twice is
// listed twice, with a reference for each entry.
class Storm {
public:
    explicit Storm(FuzzedDataProvider& in) : m_in(in) {}
    ~Storm() {
        for (IDispatch* d : m_objects)
            d->Release();
        for (IUnknown* u : m_arguments)
            u->Release();
    }
    // A copy would release the same references a second time.
    Storm(const Storm&) = delete;
    Storm& operator=(const Storm&) = delete;

    // Takes over one reference.
    void AddTarget(IDispatch* d) { Keep(d); }
    // An object passed as an argument only (a sample source is a host's, not the chart's).
    void AddArgument(IUnknown* u) {
        // The storm takes over this reference too and gives it back in its destructor.
        if (u != nullptr)
            m_arguments.push_back(u);
    }

    void Run() {
        // The bytes are checked only between steps. A step that runs out midway still finishes,
        // because the provider then answers the lowest value of a range, false or an empty string.
        for (int call = 0; call < kMaxCalls && m_in.remaining_bytes() > 0; ++call) {
            // One value in 32 pumps messages instead of making a call; both count towards
            // kMaxCalls.
            if (m_in.ConsumeIntegralInRange(0, 31) == 0)
                PlotviaPumpMessages(); // paints what the calls changed
            else
                InvokeOne();
        }
    }

private:
    // Takes over one reference; beyond the storm's size the object is given back at once.
    void Keep(IDispatch* d) {
        if (d == nullptr)
            return;
        // The cap limits only what is remembered: the reference has been handed over either way,
        // so dropping it without Release would leave the object alive at the final count.
        if (m_objects.size() >= kMaxObjects) {
            d->Release();
            return;
        }
        m_objects.push_back(d);
    }

    // Often the newest object, so that calls go deep into what earlier calls handed out.
    IDispatch* PickTarget() {
        // Needs at least one target in the list: back() and size() - 1 have no meaning on an empty
        // one. Entries are not removed during the run, so one successful AddTarget before Run is
        // enough.
        if (m_in.ConsumeBool())
            return m_objects.back();
        return m_objects[m_in.ConsumeIntegralInRange<size_t>(0, m_objects.size() - 1)];
    }

    // The pointer is borrowed; MakeObject adds the reference that the variant needs.
    IUnknown* PickAnyObject() {
        if (m_in.ConsumeBool())
            return m_objects.back();
        const size_t n = m_objects.size() + m_arguments.size();
        // One index runs over both lists and then null. With 3 objects and 1 argument, 0 to 2 pick
        // an object, 3 the argument and 4 null.
        const size_t i = m_in.ConsumeIntegralInRange<size_t>(0, n);
        if (i == n)
            return nullptr;
        return i < m_objects.size() ? m_objects[i] : m_arguments[i - m_objects.size()];
    }

    // A member of the target's table (usually), or a made-up name.
    void ChooseMember(IDispatch* target, DISPID& dispid, WORD& flags, size_t& params,
                      const std::vector<DispParamInfo>*& declared) {
        // Stays null for a made-up member, which makes MakeArgument choose freely. Otherwise it
        // points into the member table, which therefore has to outlive the type info released
        // below.
        declared = nullptr;
        ITypeInfo* info = nullptr;
        const CDispInterface* table = nullptr;
        if (SUCCEEDED(target->GetTypeInfo(0, 0, &info)) && info != nullptr) {
            table = info->GetDispInterface();
            info->Release();
        }
        // Byte values 25 to 255 take a member of the table, about nine in ten; the rest, and a
        // target without a table, go on to a made-up name.
        if (table != nullptr && !table->GetMembers().empty() &&
            m_in.ConsumeIntegral<uint8_t>() > 24) {
            const auto& members = table->GetMembers();
            const CDispMember& m =
                members[m_in.ConsumeIntegralInRange<size_t>(0, members.size() - 1)];
            dispid = m.dispid;
            flags = static_cast<WORD>(m.kind);
            params = m.params.size(); // a put's value is its last parameter
            declared = &m.params;
            return;
        }
        std::u16string name;
        // Going through unsigned char keeps a byte such as 0xE9 as U+00E9; a signed char would be
        // extended to 0xFFE9.
        for (char c : m_in.ConsumeBytesAsString(m_in.ConsumeIntegralInRange(0, 12)))
            name += static_cast<char16_t>(static_cast<unsigned char>(c));
        LPOLESTR names[] = {name.data()};
        dispid = DISPID_UNKNOWN;
        // A name the target does not know is replaced by a random id, so Invoke also sees ids that
        // no lookup gave.
        if (target->GetIDsOfNames(IID_NULL, names, 1, 0, &dispid) != S_OK)
            dispid = m_in.ConsumeIntegral<DISPID>();
        flags = DISPATCH_METHOD;
        params = m_in.ConsumeIntegralInRange(0, 3);
    }

    // Up to 24 characters from U+0000 to U+00FF, zeros included. The caller owns the string; in an
    // argument it is freed by the VariantClear after the call.
    BSTR Text() {
        std::u16string text;
        for (char c : m_in.ConsumeBytesAsString(m_in.ConsumeIntegralInRange(0, 24)))
            text += static_cast<char16_t>(static_cast<unsigned char>(c));
        return SysAllocStringU16(text);
    }

    // Half of the choices are ordinary numbers within a million of zero; the others are NaN, huge
    // values of either sign, infinity and whole 32-bit numbers.
    double Number() {
        switch (m_in.ConsumeIntegralInRange(0, 7)) {
        case 0:
            return std::numeric_limits<double>::quiet_NaN();
        case 1:
            return m_in.ConsumeBool() ? 1e308 : -1e308;
        case 2:
            return std::numeric_limits<double>::infinity();
        case 3:
            return m_in.ConsumeIntegral<int32_t>();
        default:
            return m_in.ConsumeFloatingPointInRange(-1e6, 1e6);
        }
    }

    // Storage that by-reference arguments point into; cleared after the call.
    struct Slots {
        // Argument i uses only element i of these arrays, so two by-reference arguments never
        // share storage. All start at zero, which lets the cleanup run over every element, used or
        // not.
        LONG numbers[kMaxArgs]{};
        double reals[kMaxArgs]{};
        BSTR texts[kMaxArgs]{};
        IDispatch* objects[kMaxArgs]{};
        VARIANT variants[kMaxArgs]{};
    };

    // Mostly a value of the declared type (by reference for an out parameter), else anything.
    void MakeArgument(VARIANT& v, Slots& slots, size_t i, const DispParamInfo* declared) {
        // Comes first because some paths below leave the variant untouched, and it must then be a
        // valid empty one.
        VariantInit(&v);
        // Three times in four a declared type is respected; the fourth tests how the member takes
        // a wrong one.
        if (declared != nullptr && m_in.ConsumeIntegralInRange(0, 3) != 0) {
            MakeTyped(v, slots, i, declared->vt, declared->out);
            return;
        }
        MakeAny(v, slots, i);
    }

    void MakeTyped(VARIANT& v, Slots& slots, size_t i, VARTYPE vt, bool out) {
        if (out) {
            switch (vt) {
            case VT_I4:
                v.vt = VT_BYREF | VT_I4;
                v.plVal = &slots.numbers[i];
                return;
            // A date is stored as a double, so both types can point into the same array.
            case VT_R8:
            case VT_DATE:
                v.vt = VT_BYREF | vt;
                v.pdblVal = &slots.reals[i];
                return;
            case VT_BSTR:
                v.vt = VT_BYREF | VT_BSTR;
                v.pbstrVal = &slots.texts[i];
                return;
            case VT_DISPATCH:
                v.vt = VT_BYREF | VT_DISPATCH;
                v.ppdispVal = &slots.objects[i];
                return;
            // Any other out type gets a variant, which can hold whatever the member writes.
            default:
                v.vt = VT_BYREF | VT_VARIANT;
                v.pvarVal = &slots.variants[i];
                return;
            }
        }
        switch (vt) {
        case VT_I2:
        case VT_I4:
        case VT_UI4:
            v.vt = VT_I4;
            // Half the values are small, to hit plausible indexes and counts along with those just
            // outside; the other half span all 32 bits.
            v.lVal = m_in.ConsumeBool() ? m_in.ConsumeIntegralInRange<int32_t>(-3, 20)
                                        : m_in.ConsumeIntegral<int32_t>();
            return;
        case VT_BOOL:
            v.vt = VT_BOOL;
            v.boolVal = m_in.ConsumeBool() ? VARIANT_TRUE : VARIANT_FALSE;
            return;
        case VT_R4:
        case VT_R8:
        case VT_DATE:
            // Number fills dblVal, so a float parameter is sent as a double: a VT_R4 tag would
            // make the reader take only four of its bytes.
            v.vt = vt == VT_R4 ? VT_R8 : vt;
            v.dblVal = Number();
            return;
        case VT_BSTR:
            v.vt = VT_BSTR;
            v.bstrVal = Text();
            return;
        case VT_DISPATCH:
        case VT_UNKNOWN:
        case VT_VARIANT:
            if (vt == VT_VARIANT && m_in.ConsumeBool()) {
                MakeAny(v, slots, i);
                return;
            }
            MakeObject(v);
            return;
        default:
            MakeAny(v, slots, i);
            return;
        }
    }

    void MakeObject(VARIANT& v) {
        // A VT_DISPATCH variant holds a dispatch interface; other objects go as VT_UNKNOWN.
        IUnknown* object = PickAnyObject();
        v.vt = VT_UNKNOWN;
        // A successful QueryInterface has already stored the pointer with its own reference, so
        // only the VT_UNKNOWN branch calls AddRef. An object without a dispatch interface falls
        // through to that branch.
        if (m_in.ConsumeBool() &&
            (object == nullptr || SUCCEEDED(object->QueryInterface(
                                      IID_IDispatch, reinterpret_cast<void**>(&v.pdispVal))))) {
            v.vt = VT_DISPATCH;
        } else {
            v.punkVal = object;
            if (object != nullptr)
                object->AddRef();
        }
    }

    void MakeAny(VARIANT& v, Slots& slots, size_t i) {
        switch (m_in.ConsumeIntegralInRange(0, 15)) {
        case 0:
            break; // empty
        case 1:
            v.vt = VT_I4;
            v.lVal = m_in.ConsumeBool() ? m_in.ConsumeIntegral<int32_t>()
                                        : m_in.ConsumeIntegralInRange<int32_t>(-3, 12);
            break;
        case 2:
            v.vt = VT_R8;
            v.dblVal = Number();
            break;
        case 3:
            v.vt = VT_BSTR;
            v.bstrVal = Text();
            break;
        case 4:
            v.vt = VT_BOOL;
            // Besides VARIANT_TRUE (-1) this gives values such as 1 or 2, which are neither of the
            // two standard booleans.
            v.boolVal = m_in.ConsumeBool() ? VARIANT_TRUE : m_in.ConsumeIntegral<int16_t>();
            break;
        case 5:
            v.vt = VT_DATE;
            v.date = Number();
            break;
        case 6:
        case 7:
            MakeObject(v);
            break;
        case 8:
            v.vt = VT_ERROR;
            // The usual marker for an optional argument that the caller left out.
            v.scode = DISP_E_PARAMNOTFOUND;
            break;
        case 9:
            v.vt = VT_I2;
            v.iVal = m_in.ConsumeIntegral<int16_t>();
            break;
        case 10:
            v.vt = VT_CY;
            v.cyVal.int64 = m_in.ConsumeIntegral<int64_t>();
            break;
        case 11: {
            v.vt = VT_ARRAY | VT_R8;
            const ULONG n = m_in.ConsumeIntegralInRange<ULONG>(0, 8);
            // The lower bound varies from -2 to 2, so a member that assumes arrays start at 0 is
            // put to the test; the length may be zero.
            v.parray = SafeArrayCreateVector(VT_R8, m_in.ConsumeIntegralInRange(-2, 2), n);
            // Without an array the tag must not claim one, since VariantClear acts on the tag.
            if (v.parray == nullptr)
                v.vt = VT_EMPTY;
            break;
        }
        case 12:
            v.vt = VT_BYREF | VT_I4;
            v.plVal = &slots.numbers[i];
            break;
        case 13:
            v.vt = VT_BYREF | VT_R8;
            v.pdblVal = &slots.reals[i];
            break;
        case 14:
            v.vt = VT_BYREF | VT_BSTR;
            v.pbstrVal = &slots.texts[i];
            break;
        default:
            v.vt = m_in.ConsumeBool() ? (VT_BYREF | VT_VARIANT) : (VT_BYREF | VT_DISPATCH);
            if (v.vt == (VT_BYREF | VT_VARIANT))
                v.pvarVal = &slots.variants[i];
            else
                v.ppdispVal = &slots.objects[i];
            break;
        }
    }

    // What a call handed back: objects join the storm, the rest is freed.
    void TakeBack(VARIANT& v) {
        // QueryInterface adds a reference of its own, which Keep takes over; VariantClear then
        // gives back the variant's. An object without a dispatch interface is therefore just
        // released.
        if ((v.vt == VT_DISPATCH || v.vt == VT_UNKNOWN) && v.punkVal != nullptr) {
            IDispatch* d = nullptr;
            if (SUCCEEDED(v.punkVal->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&d))))
                Keep(d);
        }
        VariantClear(&v);
    }

    void InvokeOne() {
        IDispatch* target = PickTarget();
        DISPID dispid = 0;
        WORD flags = 0;
        size_t params = 0;
        const std::vector<DispParamInfo>* declared = nullptr;
        ChooseMember(target, dispid, flags, params, declared);
        // Six times in ten the member is called as chosen; the other four cases bend either its
        // flags or its argument count.
        switch (m_in.ConsumeIntegralInRange(0, 9)) {
        case 0:
            flags = m_in.ConsumeIntegral<WORD>();
            break;
        case 1:
            flags = DISPATCH_METHOD | DISPATCH_PROPERTYGET;
            break;
        case 2:
            params = m_in.ConsumeIntegralInRange<size_t>(0, kMaxArgs);
            break;
        case 3:
            params = params > 0 ? params - 1 : 0; // an optional one left out, or one too few
            break;
        default:
            break;
        }
        params = std::min<size_t>(params, kMaxArgs);
        VARIANT args[kMaxArgs];
        Slots slots;
        for (auto& v : slots.variants)
            VariantInit(&v);
        // Arguments travel last first: args[0] is the last parameter.
        for (size_t i = 0; i < params; ++i) {
            // With 3 parameters, args[0] is position 2 and args[2] is position 0. Positions past
            // the declared list, as when 4 arguments go to a member with 2 parameters, get no
            // declaration and so any value.
            const size_t position = params - 1 - i;
            const DispParamInfo* info = declared != nullptr && position < declared->size()
                                            ? &(*declared)[position]
                                            : nullptr;
            MakeArgument(args[i], slots, i, info);
        }
        DISPID named = DISPID_PROPERTYPUT;
        const bool put = (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) != 0;
        DISPPARAMS dp{params ? args : nullptr, nullptr, static_cast<UINT>(params), 0};
        // Automation expects the value of a put as a named argument, and the name applies to
        // args[0], the last parameter. One put in eight leaves the name out.
        if (put && params > 0 && m_in.ConsumeIntegralInRange(0, 7) != 0) {
            dp.rgdispidNamedArgs = &named;
            dp.cNamedArgs = 1;
        }
        VARIANT result;
        VariantInit(&result);
        EXCEPINFO exception{};
        UINT argError = 0;
        // One call in six passes no result pointer, as a caller does that ignores the return
        // value; result then stays empty and TakeBack has nothing to keep.
        const bool wantsResult = m_in.ConsumeIntegralInRange(0, 5) != 0;
        target->Invoke(dispid, IID_NULL, 0, flags, &dp, wantsResult ? &result : nullptr, &exception,
                       &argError);
        // The caller owns the exception's strings. The structure starts zeroed, so after a call
        // without an exception these are null, which SysFreeString accepts.
        SysFreeString(exception.bstrSource);
        SysFreeString(exception.bstrDescription);
        SysFreeString(exception.bstrHelpFile);
        TakeBack(result);
        // By-reference arguments are skipped because they only point into slots, whose contents
        // are given back in the next loop.
        for (size_t i = 0; i < params; ++i)
            if ((args[i].vt & VT_BYREF) == 0)
                VariantClear(&args[i]);
        for (size_t i = 0; i < kMaxArgs; ++i) {
            SysFreeString(slots.texts[i]);
            // A reference written to an out parameter belongs to the caller, so it passes to the
            // storm.
            if (slots.objects[i] != nullptr)
                Keep(slots.objects[i]);
            TakeBack(slots.variants[i]);
        }
    }

    FuzzedDataProvider& m_in;
    std::vector<IDispatch*> m_objects;
    std::vector<IUnknown*> m_arguments;
};

// The result carries a reference for the caller to give back, or is null when there is no object
// or it has no dispatch interface.
IDispatch* DispatchOf(IUnknown* object) {
    IDispatch* d = nullptr;
    if (object != nullptr)
        object->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&d));
    return d;
}

IUnknown* SampleSource() {
    // Five samples in rising time order with values 0, 2.5, 5, 7.5 and 10. The fourth has quality
    // 0 and false in its last field, so the source does not hold good samples only.
    std::vector<KvSample> samples;
    for (int i = 0; i < 5; ++i)
        samples.push_back(KvSample{133500000000000000LL + i * 10000000LL, i * 2.5,
                                   i == 3 ? 0 : KV_QUALITY_GOOD, i != 3});
    IKvSampleSource* source = nullptr;
    KvMemorySampleSource::Create(std::move(samples), &source);
    return source;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Runs once, before the first input. A fixed time zone keeps an input's outcome from depending
    // on the machine it runs on.
    setenv("TZ", "UTC", 1);
    setenv("PLOTVIA_REGISTRY", "memory", 1);
    RegistryStore::Instance().UseMemory();
    // A member that writes a file writes it in the current directory: run from a scratch one
    // (scripts/fuzz.sh does).
    if (!PlotviaStart("headless"))
        std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // A baseline instead of zero, so that objects alive before this input are not counted against
    // it.
    const long before = CCmdTarget::GetLiveObjectCount();
    {
        FuzzedDataProvider in(data, size);
        HWND host = PlotviaCreateHostWindow(160, 100);
        IUnknown* control = PlotviaCreateControl(host);
        // Borrowed from control without a reference of its own, so it must not be used after
        // PlotviaReleaseControl.
        auto* chart = dynamic_cast<KvPlotvia*>(CCmdTarget::FromIDispatch(control));
        if (chart == nullptr)
            std::abort();
        {
            Storm storm(in);
            storm.AddTarget(DispatchOf(control));
            // TRUE asks for an added reference, which AddTarget takes over; with FALSE the storm
            // would release one it never had.
            storm.AddTarget(chart->GetTrends()->GetIDispatch(TRUE));
            storm.AddTarget(chart->GetTimeScale()->GetIDispatch(TRUE));
            storm.AddTarget(chart->GetGrid()->GetIDispatch(TRUE));
            storm.AddArgument(SampleSource());
            storm.Run();
        }
        // The storm has given back its references here while the control still lives, so messages
        // its calls left behind are dispatched to a complete chart.
        PlotviaPumpMessages();
        PlotviaReleaseControl(control);
        DestroyWindow(host);
        // Handles what the teardown itself queued before the objects are counted.
        PlotviaPumpMessages();
    }
    const long after = CCmdTarget::GetLiveObjectCount();
    if (after != before) {
        std::fprintf(stderr, "automation objects alive: %ld before the storm, %ld after\n", before,
                     after);
        // Aborting is what makes the fuzzer report the input and save it; a plain return would
        // count as success.
        std::abort();
    }
    return 0;
}
