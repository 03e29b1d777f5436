// dispatch-host: a small automation host. It registers the in-memory sample source class,
// creates it by its programmatic identifier and drives it only by member names through
// IDispatch, the way a script would: it loads one column of a CSV file and asks for its count,
// range, formatted values and the value at a time.
//
// usage: dispatch-host [DATA.csv [TAG [UNIT]]]   (default: the example process data, TI101)
// The class is registered in a registry kept in memory unless PLOTVIA_REGISTRY names a file.
#include "examples/dispatch-host/DispatchDriver.h"
#include "kvsamples/KvMemorySampleSource.h"
#include "platform/ole/COleObjectFactory.h"
#include "platform/ole/ComApi.h"
#include "platform/sys/RegistryStore.h"
#ifdef DISPATCH_HOST_WITH_KVTIME
#include "kvtime/IKvTimeConverter.h"
#include "kvtime/KvTimeModule.h"
#endif

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

std::string Hex(HRESULT hr) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(hr));
    return text;
}

bool Check(HRESULT hr, const char* what) {
    if (SUCCEEDED(hr))
        return true;
    std::fprintf(stderr, "dispatch-host: %s failed (%s)\n", what, Hex(hr).c_str());
    return false;
}

// The value as text, through the object's own FormatValue.
std::string Formatted(DispatchDriver& source, const VARIANT& value) {
    VARIANT text{};
    if (FAILED(source.Call(u"FormatValue", {value}, &text)) || text.vt != VT_BSTR)
        return "***";
    std::string out = BstrToUtf8(text.bstrVal);
    VariantClear(&text);
    return out;
}

// The time as local text, through the time service created by its identifier, when present.
std::string TimeText(DATE date) {
#ifdef DISPATCH_HOST_WITH_KVTIME
    CLSID clsid{};
    IKvTimeConverter* converter = nullptr;
    if (FAILED(KvTimeModule::RegisterClassFactories()) ||
        FAILED(CLSIDFromProgID(u"Norvane.TimeConverter.1", &clsid)) ||
        FAILED(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IKvTimeConverter,
                                reinterpret_cast<void**>(&converter))))
        return std::to_string(date);
    LONGLONG fileTime = 0;
    BSTR text = nullptr;
    std::string out = std::to_string(date);
    if (SUCCEEDED(converter->DateToFileTime(date, &fileTime)) &&
        SUCCEEDED(converter->FormatFileTime(fileTime, &text)))
        out = BstrToUtf8(text);
    SysFreeString(text);
    converter->Release();
    return out;
#else
    return std::to_string(date);
#endif
}

int Drive(DispatchDriver& source, const std::string& path, const std::string& tag,
          const std::string& unit) {
    BSTR file = SysAllocStringUtf8(path);
    BSTR column = SysAllocStringUtf8(tag);
    VARIANT count{};
    const HRESULT loaded =
        source.Call(u"LoadCsv", {DispatchDriver::Text(file), DispatchDriver::Text(column)}, &count);
    SysFreeString(file);
    SysFreeString(column);
    if (FAILED(loaded)) {
        VARIANT error{};
        source.Get(u"LastError", &error);
        std::fprintf(stderr, "dispatch-host: %s\n",
                     error.vt == VT_BSTR ? BstrToUtf8(error.bstrVal).c_str() : Hex(loaded).c_str());
        VariantClear(&error);
        return 1;
    }
    BSTR unitText = SysAllocStringUtf8(unit);
    source.Put(u"Unit", DispatchDriver::Text(unitText));
    SysFreeString(unitText);
    source.Put(u"Decimals", DispatchDriver::Integer(2));

    VARIANT minimum{}, maximum{}, first{}, last{};
    source.Get(u"MinValue", &minimum);
    source.Get(u"MaxValue", &maximum);
    source.Get(u"SampleTime", &first, {DispatchDriver::Integer(1)});
    source.Get(u"SampleTime", &last, {DispatchDriver::Integer(count.lVal)});
    std::printf("%s: %ld samples of %s\n", path.c_str(), static_cast<long>(count.lVal),
                tag.c_str());
    if (count.lVal == 0)
        return 0;
    std::printf("from %s to %s\n", TimeText(first.date).c_str(), TimeText(last.date).c_str());
    std::printf("range %s .. %s\n", Formatted(source, minimum).c_str(),
                Formatted(source, maximum).c_str());

    const DATE middle = (first.date + last.date) / 2; // half a second after a sample
    VARIANT stepped{}, interpolated{}, position{};
    source.Call(u"ValueAt", {DispatchDriver::Date(middle), DispatchDriver::Integer(0)}, &stepped);
    source.Call(u"ValueAt", {DispatchDriver::Date(middle)}, &interpolated);
    source.Call(u"PositionForTime", {DispatchDriver::Date(middle)}, &position);
    std::printf("at %s: %s stepped, %s interpolated, nearest sample %ld\n",
                TimeText(middle).c_str(), Formatted(source, stepped).c_str(),
                Formatted(source, interpolated).c_str(), static_cast<long>(position.lVal));
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    const std::string path =
        argc > 1 ? argv[1] : std::string(PLOTVIA_SOURCE_DIR) + "/examples/data/process.csv";
    const std::string tag = argc > 2 ? argv[2] : "TI101";
    const std::string unit = argc > 3 ? argv[3] : "";
    if (!std::getenv("PLOTVIA_REGISTRY"))
        RegistryStore::Instance().UseMemory();
    CoInitialize(nullptr);

    // Self-registration writes the class's keys; creation then goes through them.
    if (!KvMemorySampleSource::Factory().UpdateRegistry(TRUE)) {
        std::fprintf(stderr, "dispatch-host: registering the sample source failed\n");
        return 1;
    }
    CLSID clsid{};
    IDispatch* object = nullptr;
    if (!Check(CLSIDFromProgID(u"Norvane.SampleSource.1", &clsid), "CLSIDFromProgID") ||
        !Check(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch,
                                reinterpret_cast<void**>(&object)),
               "CoCreateInstance"))
        return 1;
    int status = 0;
    {
        DispatchDriver source(object);
        object->Release();
        status = Drive(source, path, tag, unit);
    }
    CoUninitialize();
    if (CCmdTarget::GetLiveObjectCount() != 0) {
        std::fprintf(stderr, "dispatch-host: %ld objects still alive\n",
                     CCmdTarget::GetLiveObjectCount());
        return 1;
    }
    return status;
}
