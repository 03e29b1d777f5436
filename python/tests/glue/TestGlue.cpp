// Test glue: helpers the Python tests reach as plotvia._plotvia._testing. Compiled into the
// in-tree module only when the tests are built.
#include "PyDispatch.h"
#include "PyEntry.h"
#include "PyVariant.h"

#include "platform/gdi/PixelSurface.h"
#include "platform/ole/COleControl.h"
#include "platform/ole/COleVariant.h"
#include "platform/ole/DispTable.h"
#include "platform/win/Platform.h"
#include "platform/win/WinUser.h"
#include "plotvia/IKvAxisTicks.h"
#include "plotvia/PlotviaHost.h"
#include "plotvia/PlotviaPtr.h"
#include "tests/tools/RealInput.h"

#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include <cctype>
#include <map>

namespace py = pybind11;

namespace {

// An object without type information, as a foreign server may be: "Value" is a property (get
// and put), "Twice" a method of one number.
class UntypedObject final : public IDispatch {
public:
    // VariantCopy and VariantClear read the old contents of their target, so the member has to be
    // a valid empty variant before the first put or the destructor.
    UntypedObject() { VariantInit(&m_value); }
    ~UntypedObject() { VariantClear(&m_value); }
    HRESULT QueryInterface(REFIID riid, void** ppv) override {
        // A refused interface sets the out pointer to null; a granted one adds a reference that
        // the caller must release.
        if (riid != IID_IUnknown && riid != IID_IDispatch)
            return *ppv = nullptr, E_NOINTERFACE;
        *ppv = static_cast<IDispatch*>(this);
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++m_refs; }
    ULONG Release() override {
        // The count is kept in a local because the members are gone once the object has deleted
        // itself.
        const ULONG left = --m_refs;
        if (left == 0)
            delete this;
        return left;
    }
    // Zero tells a caller that there is no type information, so names have to be resolved through
    // GetIDsOfNames at run time.
    HRESULT GetTypeInfoCount(UINT* count) override { return *count = 0, S_OK; }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo** info) override {
        return *info = nullptr, E_NOTIMPL;
    }
    HRESULT GetIDsOfNames(REFIID, LPOLESTR* names, UINT, LCID, DISPID* ids) override {
        // Looks up the first name only, the member's; names of arguments that may follow it are
        // not resolved. An unknown name yields the id -1 together with the error code.
        const std::u16string name(names[0]);
        *ids = DispNamesEqual(name, u"Value") ? 1 : DispNamesEqual(name, u"Twice") ? 2 : -1;
        return *ids > 0 ? S_OK : DISP_E_UNKNOWNNAME;
    }
    HRESULT Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                   EXCEPINFO*, UINT*) override {
        // The property matches exact flags, while "Twice" further down needs only its method bit,
        // so a call flagged as both method and property get still reaches "Twice".
        if (id == 1 && flags == DISPATCH_PROPERTYGET)
            return VariantCopy(result, &m_value);
        // The new value is the single entry of rgvarg. VariantCopy frees the old value and makes a
        // copy of its own, so the caller keeps its argument.
        if (id == 1 && flags == DISPATCH_PROPERTYPUT)
            return VariantCopy(&m_value, &params->rgvarg[0]);
        if (id != 2 || (flags & DISPATCH_METHOD) == 0)
            return DISP_E_MEMBERNOTFOUND;
        if (params->cArgs != 1)
            return DISP_E_BADPARAMCOUNT;
        // Converts into a separate variant, so the caller's argument stays as it was. A VT_R8 owns
        // no memory and needs no clearing: an integer 21 becomes 21.0 and the result 42.0.
        VARIANT number;
        VariantInit(&number);
        if (FAILED(VariantChangeType(&number, &params->rgvarg[0], 0, VT_R8)))
            return DISP_E_TYPEMISMATCH;
        // Frees whatever the result held before its type and value are overwritten, which means
        // the caller must pass an initialised variant.
        VariantClear(result);
        result->vt = VT_R8;
        result->dblVal = 2 * number.dblVal;
        return S_OK;
    }

private:
    // Starts at 1, the reference of whoever called new; that caller has to give it up with
    // Release.
    ULONG m_refs = 1;
    VARIANT m_value;
};

py::object MakeUntypedObject() {
    return InApartment([] {
        auto* object = new UntypedObject;
        py::object wrapped = PyDispatch::Wrap(object);
        // Drops the reference from new; from here the object lives only by the references taken
        // while it was wrapped.
        object->Release();
        return wrapped;
    });
}

py::object RoundTrip(py::handle value) {
    VARIANT v;
    PyVariant::FromPython(value, v);
    py::object back;
    // The variant may own a string, an array or an object, so it is cleared on both ways out, and
    // a failed conversion still reaches Python as its own exception.
    try {
        back = PyVariant::ToPython(v);
    } catch (...) {
        VariantClear(&v);
        throw;
    }
    VariantClear(&v);
    return back;
}

std::string VariantType(py::handle value) {
    VARIANT v;
    PyVariant::FromPython(value, v);
    // The type is read before the clear, because VariantClear sets vt back to VT_EMPTY.
    const std::string name = PyVariant::TypeName(v.vt);
    VariantClear(&v);
    return name;
}

py::array ReadPng(const std::string& path) {
    PixelSurface picture;
    if (!PixelSurface::LoadImageFile(path, &picture))
        throw py::value_error(path + ": not a picture");
    // A fresh array is contiguous with the rows first, so one pointer moving four bytes per pixel
    // fills it in the order of the loops.
    py::array_t<std::uint8_t> rgba({picture.Height(), picture.Width(), 4});
    std::uint8_t* out = rgba.mutable_data();
    for (int y = 0; y < picture.Height(); ++y)
        for (int x = 0; x < picture.Width(); ++x, out += 4) {
            // A pixel holds red in bits 16 to 23, green in 8 to 15 and blue in 0 to 7: 0x00336699
            // gives 51, 102, 153. Alpha is not read from the picture but set to 255.
            const std::uint32_t p = picture.Pixel(x, y);
            out[0] = static_cast<std::uint8_t>(p >> 16);
            out[1] = static_cast<std::uint8_t>(p >> 8);
            out[2] = static_cast<std::uint8_t>(p);
            out[3] = 255;
        }
    return rgba;
}

// The array flags make pybind11 convert other element types and layouts to contiguous bytes before
// the call.
void WritePicture(py::array_t<std::uint8_t, py::array::c_style | py::array::forcecast> rgba,
                  const std::string& path) {
    // The number of dimensions is tested first, since shape(2) itself throws on an array with
    // fewer than three.
    if (rgba.ndim() != 3 || rgba.shape(2) < 3)
        throw py::value_error("a picture is height x width x 3 or 4 bytes");
    // The array's shape is height then width, but the surface takes width first. A fourth channel
    // is accepted and ignored.
    PixelSurface picture(static_cast<int>(rgba.shape(1)), static_cast<int>(rgba.shape(0)));
    for (int y = 0; y < picture.Height(); ++y)
        for (int x = 0; x < picture.Width(); ++x)
            picture.SetPixel(x, y,
                             static_cast<std::uint32_t>(rgba.at(y, x, 0)) << 16 |
                                 static_cast<std::uint32_t>(rgba.at(y, x, 1)) << 8 |
                                 rgba.at(y, x, 2));
    if (!picture.SavePng(path))
        throw py::value_error(path + ": cannot write the picture");
}

// Where the chart of a control (its Dispatch) has its client area's corner on the screen.
py::tuple ScreenOrigin(py::object control) {
    return InApartment([&] {
        // The client area's own corner is (0, 0), so mapping that point to the screen gives the
        // origin to add to chart coordinates.
        POINT origin{0, 0};
        ClientToScreen(PlotviaGetControlWindow(control.cast<PyDispatch&>().Get()), &origin);
        return py::make_tuple(origin.x, origin.y);
    });
}

// Gridlines and labels of the control's time axis at the instants given (IKvAxisTicks), as a
// host that lays the axis out itself gives them.
void SetTimeTicks(py::object control, const std::vector<double>& dates,
                  const std::vector<std::string>& labels) {
    InApartment([&] {
        auto ticks = PlotviaPtr<IKvAxisTicks>::Query(control.cast<PyDispatch&>().Get());
        if (!ticks)
            throw std::runtime_error("the control has no IKvAxisTicks");
        VARIANT times, texts;
        VariantInit(&times);
        VariantInit(&texts);
        // Both arrays take their length from the dates and start at index 0, so the same i
        // addresses the vectors and the arrays. Labels beyond the number of dates are ignored.
        SAFEARRAYBOUND bound{static_cast<ULONG>(dates.size()), 0};
        times.vt = VT_ARRAY | VT_DATE;
        times.parray = SafeArrayCreate(VT_DATE, 1, &bound);
        texts.vt = VT_ARRAY | VT_BSTR;
        texts.parray = SafeArrayCreate(VT_BSTR, 1, &bound);
        for (LONG i = 0; i < static_cast<LONG>(dates.size()); ++i) {
            DATE date = dates[static_cast<std::size_t>(i)];
            // SafeArrayPutElement takes a pointer to a date but the BSTR itself for a string.
            SafeArrayPutElement(times.parray, &i, &date);
            BSTR text = SysAllocStringUtf8(labels.at(static_cast<std::size_t>(i)));
            SafeArrayPutElement(texts.parray, &i, text);
            // The array stored its own copy of the string, so this one is freed on each turn.
            SysFreeString(text);
        }
        // The result is held until both variants are cleared, which destroys the arrays and their
        // strings; throwing earlier would leak them.
        const HRESULT hr = ticks->SetTimeTicks(times, texts);
        VariantClear(&times);
        VariantClear(&texts);
        if (FAILED(hr))
            throw std::runtime_error("SetTimeTicks failed");
    });
}

} // namespace

void PlotviaAddTestGlue(py::module_& m) {
    py::module_ t = m.def_submodule("_testing", "Helpers for the tests of the module.");
    t.def("untyped_object", &MakeUntypedObject,
          "An automation object without type information (Value, Twice(x)).");
    t.def("roundtrip", &RoundTrip, "A Python value to a variant and back.");
    t.def("variant_type", &VariantType, "The variant type a Python value becomes.");
    t.def("read_png", &ReadPng, "A PNG file as height x width x 4 (RGBA) bytes.");
    t.def("write_png", &WritePicture, py::arg("rgba"), py::arg("path"),
          "Writes height x width x 3 or 4 bytes as a PNG file.");
    // Read as it is, without entering the module: what other threads let go is not given back.
    t.def(
        "live_objects", [] { return CCmdTarget::GetLiveObjectCount(); },
        "The number of automation objects alive in the process.");
    // Input as a person gives it on the test display (the X server's test extension).
    t.def("screen_origin", &ScreenOrigin, py::arg("control"),
          "(x, y) of the chart's client corner on the screen.");
    t.def(
        "screen_pixel",
        [](int x, int y) {
            return InApartment([&] {
                // The colour comes with red in the high byte: 0x00FF8000 gives (255, 128, 0).
                const DWORD c = GetScreenPixel(x, y);
                return py::make_tuple((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF);
            });
        },
        py::arg("x"), py::arg("y"), "(r, g, b) the screen shows there (x11: the display's).");
    t.def("set_time_ticks", &SetTimeTicks, py::arg("control"), py::arg("dates"), py::arg("labels"),
          "The control's time ticks at the dates (automation dates).");
    // These are bound directly, without the InApartment wrapper that the helpers working on a
    // control use.
    t.def("real_input_available", &RealInputAvailable);
    t.def("real_pointer_to", &RealPointerTo, py::arg("x"), py::arg("y"));
    t.def("real_left_button", &RealLeftButton, py::arg("down"));
    // Virtual key codes of letters and digits equal their upper-case ASCII codes, so "a" becomes
    // 0x41. Only the first character counts, which is why "escape" is compared as a whole word
    // first; an empty string makes at(0) throw.
    t.def("real_key", [](const std::string& key) {
        RealKey(key == "escape" ? VK_ESCAPE : static_cast<UINT>(std::toupper(key.at(0))));
    });
}
