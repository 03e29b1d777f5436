// dispatch-host: a small automation host that uses nothing but member names through IDispatch,
// the way a script would. It creates the in-memory sample source by its programmatic identifier,
// loads one column of a CSV file into it and asks for its count, range, formatted values and the
// value at a time; then it creates a chart control and shows the column as a trend, again only
// by member names (see TrendByName.h), and writes the picture.
//
// usage: dispatch-host [DATA.csv [TAG [UNIT]]] [--png FILE]
//        (default: the example process data, TI101; the picture only with --png)
#include "DispatchDriver.h"
#include "TrendByName.h"

#include <plotvia/PlotviaHost.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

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

// The time as text (UTC), as the automation run-time writes dates.
std::string TimeText(DATE date) {
    BSTR text = nullptr;
    if (FAILED(VarBstrFromDate(date, 0, 0, &text)))
        return std::to_string(date);
    std::string out = BstrToUtf8(text);
    SysFreeString(text);
    return out;
}

int Drive(DispatchDriver& source, const std::string& path, const std::string& tag,
          const std::string& unit, DATE& firstTime, DATE& lastTime) {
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
    firstTime = first.date;
    lastTime = last.date;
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

// The source's samples as a trend on a chart of 800 x 600, drawn by member names, into png.
int DrawChart(IDispatch* source, DATE first, DATE last, const std::string& png) {
    HWND host = PlotviaCreateHostWindow(800, 600, u"dispatch-host");
    IUnknown* control = host ? PlotviaCreateControl(host) : nullptr;
    IDispatch* chart = nullptr;
    if (!control || !Check(PlvQueryInterface(control, &chart), "QueryInterface(IDispatch)"))
        return 1;
    const bool shown = Check(ShowTrendByName(chart, source, first, last, 0x00C85A00), "the trend");
    chart->Release();
    PlotviaPumpMessages();
    const bool saved = shown && PlotviaSaveWindowPng(host, png);
    if (shown && !saved)
        std::fprintf(stderr, "dispatch-host: cannot write %s\n", png.c_str());
    PlotviaReleaseControl(control);
    return saved ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> positional;
    std::string png;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--png") && i + 1 < argc)
            png = argv[++i];
        else
            positional.push_back(argv[i]);
    }
    const std::string path = positional.size() > 0
                                 ? positional[0]
                                 : std::string(PLOTVIA_SOURCE_DIR) + "/examples/data/process.csv";
    const std::string tag = positional.size() > 1 ? positional[1] : "TI101";
    const std::string unit = positional.size() > 2 ? positional[2] : "";
    std::string error;
    if (!PlotviaStart("headless", &error)) {
        std::fprintf(stderr, "dispatch-host: %s\n", error.c_str());
        return 1;
    }
    CLSID clsid{};
    IDispatch* object = nullptr;
    if (!Check(CLSIDFromProgID(u"Norvane.SampleSource.1", &clsid), "CLSIDFromProgID") ||
        !Check(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch,
                                reinterpret_cast<void**>(&object)),
               "CoCreateInstance")) {
        PlotviaStop();
        return 1;
    }
    int status = 0;
    {
        DispatchDriver source(object);
        DATE first = 0, last = 0;
        status = Drive(source, path, tag, unit, first, last);
        if (status == 0 && !png.empty())
            status = DrawChart(object, first, last, png);
        object->Release();
    }
    PlotviaStop();
    return status;
}
