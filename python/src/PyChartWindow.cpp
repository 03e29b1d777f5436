/*
 * Gives Python a chart control in a host window, with its picture, its message loop and scripted
 * input. The constructor creates the window and the control and hands both to one hold, whose
 * closer gives them back. The raw m_host and m_control keep their values after that, so the hold
 * is asked before they are trusted. Methods that need a live chart pass its window through
 * OpenWindow, which turns a closed chart into a RuntimeError. Public calls run their work through
 * InApartment, which also raises what a callback raised meanwhile.
 */
#include "PyChartWindow.h"

#include "PyDispatch.h"
#include "PyEntry.h"

#include "look/PictureFile.h"
#include "look/ViewInteraction.h"
#include "platform/gdi/PixelSurface.h"
#include "platform/sys/WideText.h"
#include "platform/win/InputDriver.h"
#include "platform/win/Platform.h"
#include "platform/win/WinUser.h"

#include <cctype>
#include <chrono>
#include <thread>

namespace {

InputDriver::Button ButtonNamed(const std::string& name) {
    if (name == "left")
        return InputDriver::Left;
    if (name == "right")
        return InputDriver::Right;
    if (name == "middle")
        return InputDriver::Middle;
    throw py::value_error("a button is 'left', 'right' or 'middle', not '" + name + "'");
}

// Integers pass through as virtual-key codes; anything else is read as text and matched without
// regard to case.
UINT KeyCode(py::handle key) {
    if (PyLong_Check(key.ptr()))
        return key.cast<UINT>();
    std::string name = py::str(key);
    // The virtual-key codes of letters and digits equal their upper-case ASCII characters, so 'a'
    // gives 0x41. This test comes before the function keys, so a lone 'f' is the letter.
    if (name.size() == 1 && std::isalnum(static_cast<unsigned char>(name[0])))
        return static_cast<UINT>(std::toupper(static_cast<unsigned char>(name[0])));
    for (char& c : name)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const struct {
        const char* name;
        UINT code;
    } keys[] = {{"escape", VK_ESCAPE}, {"enter", VK_RETURN},  {"return", VK_RETURN},
                {"tab", VK_TAB},       {"space", VK_SPACE},   {"backspace", VK_BACK},
                {"left", VK_LEFT},     {"right", VK_RIGHT},   {"up", VK_UP},
                {"down", VK_DOWN},     {"home", VK_HOME},     {"end", VK_END},
                {"pageup", VK_PRIOR},  {"pagedown", VK_NEXT}, {"insert", VK_INSERT},
                {"delete", VK_DELETE}, {"shift", VK_SHIFT},   {"control", VK_CONTROL},
                {"ctrl", VK_CONTROL},  {"alt", VK_MENU},      {"apps", VK_APPS}};
    for (const auto& k : keys)
        if (name == k.name)
            return k.code;
    // The function-key codes are consecutive: "f5" gives n = 5 and VK_F1 + 4, which is VK_F5.
    // "f0", "f13" or a word such as "foo" (atoi gives 0) falls through to the error.
    if (name.size() >= 2 && name[0] == 'f') {
        const int n = std::atoi(name.c_str() + 1);
        if (n >= 1 && n <= 12)
            return VK_F1 + static_cast<UINT>(n - 1);
    }
    throw py::value_error("unknown key '" + py::str(key).cast<std::string>() +
                          "': a letter or digit, a key name (escape, enter, left, f1, ...) or a "
                          "virtual-key code");
}

std::u16string WindowTitle(HWND window) {
    const int length = GetWindowTextLengthW(window);
    // One unit more than the title, for the terminating null that GetWindowTextW writes; the
    // resize below drops it again.
    std::u16string title(static_cast<std::size_t>(length) + 1, u'\0');
    GetWindowTextW(window, title.data(), length + 1);
    title.resize(static_cast<std::size_t>(length));
    return title;
}

bool IsQuitKey(const MSG& msg) {
    // wParam holds a virtual-key code, not a character, so 'Q' matches the key with or without
    // Shift.
    return msg.message == WM_KEYDOWN && (msg.wParam == 'Q' || msg.wParam == VK_ESCAPE);
}

} // namespace

PyChartWindow::PyChartWindow(int width, int height, const std::string& title) {
    if (width < 1 || height < 1 || width > 16384 || height > 16384)
        throw py::value_error("a chart is 1 to 16384 pixels wide and high, not " +
                              std::to_string(width) + " x " + std::to_string(height));
    InApartment([&] {
        m_host = PlotviaCreateHostWindow(width, height, WideFromUtf8(title));
        m_control = m_host != nullptr ? PlotviaCreateControl(m_host) : nullptr;
        // Covers both failures, as a missing host also leaves the control null. Nothing is held
        // yet, so a host that was created has to be destroyed here.
        if (m_control == nullptr) {
            if (m_host != nullptr)
                DestroyWindow(m_host);
            throw std::runtime_error("the chart's window cannot be created");
        }
        // The closer captures copies rather than this, so it does not depend on the object's
        // members when it runs.
        IUnknown* control = m_control;
        HWND host = m_host;
        m_hold = PyHold(
            [control, host] {
                // The control goes before the window that contains it. The host may already be
                // gone, for example after a quit key in Run, hence the IsWindow test.
                PlotviaReleaseControl(control);
                if (IsWindow(host))
                    DestroyWindow(host);
            },
            PyApartment::Order::Window);
        PumpMessages();
    });
}

bool PyChartWindow::IsOpen() const {
    // The order matters: after Close the handle is stale, and the hold test stops the evaluation
    // before it is used.
    return m_hold.IsHeld() && IsWindow(m_host) && ChartWindow() != nullptr;
}

HWND PyChartWindow::ChartWindow() const {
    return m_hold.IsHeld() ? PlotviaGetControlWindow(m_control) : nullptr;
}

py::object PyChartWindow::Control() {
    return InApartment([&] {
        // The wrapper is made on the first call and kept; later calls return the same Python
        // object.
        if (!m_dispatch) {
            if (!m_hold.IsHeld())
                throw std::runtime_error("the chart was closed");
            IDispatch* dispatch = nullptr;
            m_control->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch));
            m_dispatch = PyDispatch::Wrap(dispatch);
            // Wrap takes a reference of its own, so the one from QueryInterface is given back
            // here.
            dispatch->Release();
        }
        return m_dispatch;
    });
}

void PyChartWindow::Close() {
    // Let clears the hold's id, so closing a second time does nothing.
    InApartment([&] { m_hold.Let(); });
}

py::tuple PyChartWindow::Size() const {
    return InApartment([&] {
        // A closed chart leaves the rectangle zeroed and gives (0, 0) instead of an error. A
        // client rectangle starts at 0, 0, so right and bottom are the width and height.
        RECT client{};
        if (IsOpen())
            GetClientRect(ChartWindow(), &client);
        return py::make_tuple(client.right, client.bottom);
    });
}

namespace {
// The open chart's window, or RuntimeError.
HWND OpenWindow(const PyChartWindow& chart, HWND window) {
    if (!chart.IsOpen() || window == nullptr)
        throw std::runtime_error("the chart's window was closed");
    return window;
}
} // namespace

py::array PyChartWindow::ToNumpy() const {
    return InApartment([&] {
        PixelSurface picture;
        CaptureWindow(OpenWindow(*this, ChartWindow()), &picture);
        const int w = picture.Width(), h = picture.Height();
        // A new array is contiguous in row order, so the out pointer can run on from one row into
        // the next.
        py::array_t<std::uint8_t> rgba({h, w, 4});
        std::uint8_t* out = rgba.mutable_data();
        for (int y = 0; y < h; ++y) {
            const std::uint32_t* row = picture.Row(y);
            for (int x = 0; x < w; ++x, out += 4) {
                // A pixel has red in bits 16 to 23, green in 8 to 15 and blue in the low byte:
                // 0x00FF8000 becomes 255, 128, 0. Alpha is always written as opaque.
                out[0] = static_cast<std::uint8_t>(row[x] >> 16);
                out[1] = static_cast<std::uint8_t>(row[x] >> 8);
                out[2] = static_cast<std::uint8_t>(row[x]);
                out[3] = 255;
            }
        }
        return rgba;
    });
}

void PyChartWindow::SavePng(const std::string& path) const {
    InApartment([&] {
        if (!PlotviaSaveWindowPng(OpenWindow(*this, ChartWindow()), path)) {
            // The Python error is set by hand so that the caller gets an OSError; a
            // std::runtime_error would arrive as RuntimeError.
            PyErr_SetString(PyExc_OSError, (path + ": cannot write the picture").c_str());
            throw py::error_already_set();
        }
    });
}

void PyChartWindow::SavePicture(const std::string& path, int dpi) const {
    InApartment([&] {
        PictureFile::Options options;
        // The name and the dpi are checked before the window, so a bad argument is reported even
        // when the chart is closed.
        if (!PictureFile::FormatFor(path, &options.format))
            throw py::value_error(path +
                                  ": not a picture name (.png, .jpg, .jpeg, .pdf, .svg or .ps)");
        if (dpi < 10 || dpi > 2400)
            throw py::value_error("dpi wants 10 to 2400 dots per inch, not " + std::to_string(dpi));
        options.dpi = dpi;
        std::string error;
        if (!PictureFile::Save(OpenWindow(*this, ChartWindow()), path, options, &error)) {
            PyErr_SetString(PyExc_OSError, error.c_str());
            throw py::error_already_set();
        }
    });
}

void PyChartWindow::Pump() const {
    InApartment([] { PumpMessages(); });
}

void PyChartWindow::AdvanceTime(int ms) const {
    // Negative times count as 0; cast straight to DWORD, -1 would become 4294967295 ms. The
    // leading :: picks the free function, as the plain name would find this method.
    InApartment([&] { ::AdvanceTime(static_cast<DWORD>(std::max(ms, 0))); });
}

void PyChartWindow::Run(std::optional<double> seconds) {
    InApartment([&] {
        if (PyApartment::Get().Backend() != "x11")
            throw std::runtime_error(
                "view() shows the chart in a real window, which needs the x11 window system: "
                "call plotvia.start('x11') before the first chart (or set PLOTVIA_BACKEND=x11); "
                "this process runs '" +
                PyApartment::Get().Backend() + "'");
        SetFocus(OpenWindow(*this, ChartWindow()));
        // What a person does in it: zoom with a rubber band, unzoom with u or Home, scooters.
        ViewInteraction interaction(m_control, m_host, WindowTitle(m_host));
        if (!interaction.Connect())
            throw std::runtime_error("view() cannot connect to the chart's events");
        // Without seconds this is simply the present moment, and it is never compared, because the
        // test below asks for seconds first. 2.5 seconds become 2500 ms.
        const auto end =
            std::chrono::steady_clock::now() +
            std::chrono::milliseconds(static_cast<long long>(seconds.value_or(0.0) * 1000.0));
        while (IsWindow(m_host)) {
            bool handled = false;
            MSG msg;
            // The window is tested again for each message, since the one just dispatched may have
            // destroyed it.
            while (IsWindow(m_host) && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
                handled = true;
                if (IsQuitKey(msg)) {
                    DestroyWindow(m_host); // as its close box would
                    // Leaves only the inner loop; the outer one ends because the host no longer
                    // exists.
                    break;
                }
                TranslateMessage(&msg);
                DispatchMessageW(&msg);
            }
            // Checked after the queue is drained, so even 0 seconds handles what is pending once.
            if (seconds && std::chrono::steady_clock::now() >= end)
                break;
            // Python's signal handlers do not run by themselves during this C++ loop. This call
            // runs them, and a KeyboardInterrupt they raise is passed on.
            if (PyErr_CheckSignals() != 0)
                throw py::error_already_set();
            if (!handled) {
                // Sleeps only when the queue was empty, with the interpreter lock released so that
                // other Python threads can run; it is taken back at the end of the block.
                py::gil_scoped_release idle;
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        }
    });
}

// Changes the stacking order only: the flags make the zero position and size ignored. The callers
// have already entered the apartment.
void PyChartWindow::Raise() const {
    SetWindowPos(m_host, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

void PyChartWindow::MoveTo(int x, int y, bool pump) const {
    InApartment([&] {
        HWND window = OpenWindow(*this, ChartWindow());
        Raise();
        InputDriver::Get().MoveToClient(window, x, y);
        if (pump)
            PumpMessages();
    });
}

// Takes no position. A drag is built from separate calls: MoveTo, Press with down true, MoveTo,
// Press with down false.
void PyChartWindow::Press(const std::string& button, bool down, bool pump) const {
    InApartment([&] {
        OpenWindow(*this, ChartWindow());
        if (down)
            InputDriver::Get().ButtonDown(ButtonNamed(button));
        else
            InputDriver::Get().ButtonUp(ButtonNamed(button));
        if (pump)
            PumpMessages();
    });
}

void PyChartWindow::Click(int x, int y, const std::string& button, bool twice, bool pump) const {
    InApartment([&] {
        HWND window = OpenWindow(*this, ChartWindow());
        // Resolved before the window is raised and the pointer moved, so an unknown button name
        // raises without either having happened.
        const InputDriver::Button b = ButtonNamed(button);
        Raise();
        InputDriver& input = InputDriver::Get();
        input.MoveToClient(window, x, y);
        if (twice)
            input.DoubleClick(b);
        else
            input.Click(b);
        if (pump)
            PumpMessages();
    });
}

void PyChartWindow::Key(py::handle key, bool pump) const {
    InApartment([&] {
        // The chart needs the keyboard focus before the key is sent.
        SetFocus(OpenWindow(*this, ChartWindow()));
        InputDriver::Get().Key(KeyCode(key));
        if (pump)
            PumpMessages();
    });
}

void PyChartWindow::Wait(int ms, bool pump) const {
    InApartment([&] {
        // Negative times count as 0, as in AdvanceTime. An open window is not required here.
        InputDriver::Get().Wait(static_cast<DWORD>(std::max(ms, 0)));
        if (pump)
            PumpMessages();
    });
}

// The Python defaults live only here. With pump left true, an input call dispatches pending
// messages before it returns; passing false leaves them for a later pump.
void PyChartWindow::Register(py::module_& m) {
    py::class_<PyChartWindow>(m, "ChartWindow",
                              "A chart control in a window of its own (used by plotvia.Chart).")
        .def(py::init<int, int, const std::string&>(), py::arg("width"), py::arg("height"),
             py::arg("title") = "Plotvia")
        .def_property_readonly("control", &PyChartWindow::Control)
        .def_property_readonly("is_open", &PyChartWindow::IsOpen)
        .def_property_readonly("size", &PyChartWindow::Size)
        .def("close", &PyChartWindow::Close)
        .def("to_numpy", &PyChartWindow::ToNumpy)
        .def("save_png", &PyChartWindow::SavePng, py::arg("path"))
        .def("save_picture", &PyChartWindow::SavePicture, py::arg("path"), py::arg("dpi"))
        .def("pump", &PyChartWindow::Pump)
        .def("advance_time", &PyChartWindow::AdvanceTime, py::arg("ms"))
        .def("run", &PyChartWindow::Run, py::arg("seconds") = py::none())
        .def("move_to", &PyChartWindow::MoveTo, py::arg("x"), py::arg("y"), py::arg("pump") = true)
        .def("press", &PyChartWindow::Press, py::arg("button"), py::arg("down"),
             py::arg("pump") = true)
        .def("click", &PyChartWindow::Click, py::arg("x"), py::arg("y"), py::arg("button"),
             py::arg("twice"), py::arg("pump") = true)
        .def("key", &PyChartWindow::Key, py::arg("key"), py::arg("pump") = true)
        .def("wait", &PyChartWindow::Wait, py::arg("ms"), py::arg("pump") = true);
}
