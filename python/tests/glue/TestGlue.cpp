// Test glue: helpers the Python tests reach as plotvia._plotvia._testing. Compiled into the
// in-tree module only when the tests are built.
#include "PyDispatch.h"
#include "PyEntry.h"
#include "PyVariant.h"

#include "platform/gdi/PixelSurface.h"
#include "platform/ole/COleControl.h"
#include "platform/ole/COleVariant.h"
#include "platform/win/WinUser.h"

#include <pybind11/numpy.h>

#include <map>

namespace py = pybind11;

namespace {

// The control does not fire DblClk yet (its mouse events are being built). Until it does, the
// tests make it fire the event as the control will: on every double-click message, with the
// button (1 left, 2 right, 4 middle) and the position in client pixels, then the control's own
// handling. Once the control fires it itself, a test sees the event twice and this goes.
std::map<HWND, std::pair<WNDPROC, COleControl*>>& Subclassed() {
    static std::map<HWND, std::pair<WNDPROC, COleControl*>> windows;
    return windows;
}

LRESULT DoubleClickGlue(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto it = Subclassed().find(hwnd);
    if (it == Subclassed().end())
        return DefWindowProcW(hwnd, message, wParam, lParam);
    const auto [previous, control] = it->second;
    const short button = message == WM_LBUTTONDBLCLK   ? 1
                         : message == WM_RBUTTONDBLCLK ? 2
                         : message == WM_MBUTTONDBLCLK ? 4
                                                       : 0;
    if (button != 0) {
        COleVariant args[] = {COleVariant(button, VT_I2),
                              COleVariant(static_cast<LONG>(static_cast<short>(LOWORD(lParam)))),
                              COleVariant(static_cast<LONG>(static_cast<short>(HIWORD(lParam))))};
        control->FireEvent(8, args, 3); // DblClk
    }
    if (message == WM_NCDESTROY) {
        Subclassed().erase(it);
        SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous));
    }
    return CallWindowProcW(previous, hwnd, message, wParam, lParam);
}

void FireDoubleClicks(PyDispatch& chart) {
    InApartment([&] {
        auto* control = dynamic_cast<COleControl*>(CCmdTarget::FromIDispatch(chart.Get()));
        if (control == nullptr || control->m_hWnd == nullptr)
            throw py::value_error("not a control with a window");
        if (Subclassed().count(control->m_hWnd) != 0)
            return;
        auto previous = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(
            control->m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(DoubleClickGlue)));
        Subclassed()[control->m_hWnd] = {previous, control};
    });
}

py::object RoundTrip(py::handle value) {
    VARIANT v;
    PyVariant::FromPython(value, v);
    py::object back;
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
    const std::string name = PyVariant::TypeName(v.vt);
    VariantClear(&v);
    return name;
}

py::array ReadPng(const std::string& path) {
    PixelSurface picture;
    if (!PixelSurface::LoadImageFile(path, &picture))
        throw py::value_error(path + ": not a picture");
    py::array_t<std::uint8_t> rgba({picture.Height(), picture.Width(), 4});
    std::uint8_t* out = rgba.mutable_data();
    for (int y = 0; y < picture.Height(); ++y)
        for (int x = 0; x < picture.Width(); ++x, out += 4) {
            const std::uint32_t p = picture.Pixel(x, y);
            out[0] = static_cast<std::uint8_t>(p >> 16);
            out[1] = static_cast<std::uint8_t>(p >> 8);
            out[2] = static_cast<std::uint8_t>(p);
            out[3] = 255;
        }
    return rgba;
}

void WritePicture(py::array_t<std::uint8_t, py::array::c_style | py::array::forcecast> rgba,
                  const std::string& path) {
    if (rgba.ndim() != 3 || rgba.shape(2) < 3)
        throw py::value_error("a picture is height x width x 3 or 4 bytes");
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

} // namespace

void PlotviaAddTestGlue(py::module_& m) {
    py::module_ t = m.def_submodule("_testing", "Helpers for the tests of the module.");
    t.def("fire_double_clicks", &FireDoubleClicks, py::arg("control"),
          "Makes the chart control fire DblClk on double-click messages.");
    t.def("roundtrip", &RoundTrip, "A Python value to a variant and back.");
    t.def("variant_type", &VariantType, "The variant type a Python value becomes.");
    t.def("read_png", &ReadPng, "A PNG file as height x width x 4 (RGBA) bytes.");
    t.def("write_png", &WritePicture, py::arg("rgba"), py::arg("path"),
          "Writes height x width x 3 or 4 bytes as a PNG file.");
    // Read as it is, without entering the module: what other threads let go is not given back.
    t.def(
        "live_objects", [] { return CCmdTarget::GetLiveObjectCount(); },
        "The number of automation objects alive in the process.");
}
