// The extension module plotvia._plotvia; the package plotvia re-exports it and adds the
// convenience layer (plotvia.Chart).
#include "PyApartment.h"
#include "PyBoundMember.h"
#include "PyChartLayout.h"
#include "PyChartWindow.h"
#include "PyComError.h"
#include "PyDispatch.h"
#include "PyEventConnection.h"
#include "PyFileTime.h"
#include "PyMissing.h"
#include "PyRef.h"
#include "PySampleSource.h"
#include "PyTableSource.h"
#include "PyUnknown.h"

#include "plotvia/Version.h"

#include <pybind11/pybind11.h>

namespace py = pybind11;

#ifdef PLOTVIA_PYTHON_TEST_GLUE
void PlotviaAddTestGlue(py::module_& m); // python/tests/glue/TestGlue.cpp
#endif

// Runs at import. The lambdas below reach PyApartment only when Python calls them, so nothing here
// starts the window system itself.
PYBIND11_MODULE(_plotvia, m) {
    m.doc() = "The Plotvia chart control from Python: late-bound automation objects, sample "
              "sources from numpy arrays, event connections and chart windows.";
    m.attr("__version__") = PLOTVIA_VERSION_STRING; // the library's, as plotvia/Version.h says
    // With RuntimeError as its base, a Python handler for RuntimeError also catches a call from
    // the wrong thread.
    py::register_exception<PyThreadError>(m, "ThreadError", PyExc_RuntimeError);
    PyComError::Register(m);
    PyFileTime::Register(m);
    PyMissing::Register(m);
    // The value defaults to None, so Ref() serves where a member only hands something back. It
    // stays a plain Python object here, with no conversion and no type check.
    py::class_<PyRef>(m, "Ref",
                      "An argument passed by reference: the member may change it, and value "
                      "holds what it left there after the call.")
        .def(py::init([](py::object value) { return PyRef{std::move(value)}; }),
             py::arg("value") = py::none())
        .def_readwrite("value", &PyRef::value)
        .def("__repr__", [](const PyRef& r) {
            // Uses Python's own repr of the value, so a Ref holding the text abc prints as
            // plotvia.Ref('abc'), quotes included.
            return "plotvia.Ref(" + py::repr(r.value).cast<std::string>() + ")";
        });
    // No constructor is bound, so calling Unknown() from Python raises TypeError; instances come
    // only from the C++ side.
    py::class_<PyUnknown>(m, "Unknown",
                          "An object without IDispatch, as a member handed it out; it can only "
                          "be passed back.");
    PyDispatch::Register(m);
    PyBoundMember::Register(m);
    PySampleSource::Register(m);
    PyTableSource::Register(m);
    PyEventConnection::Register(m);
    PyChartWindow::Register(m);
    PyChartLayout::Register(m);

    m.def(
        "start", [](const std::string& backend) { PyApartment::Get().Start(backend); },
        py::arg("backend") = "",
        R"(Starts the window system on the calling thread, which every later call must use.

backend: "headless" (windows in memory, the default) or "x11" (real windows, for view());
empty: the one PLOTVIA_BACKEND names, else headless. plotvia starts by itself on first use; call
start() first to choose. Another backend can be chosen later only while no chart is open.)");
    m.def(
        "backend", [] { return PyApartment::Get().Backend(); },
        "The running window system's name, or '' before the start.");
    m.def(
        "_shutdown", [] { PyApartment::Get().Shutdown(); },
        "Gives back everything held and stops the window system (at interpreter exit).");
    // Has to follow the definition of _shutdown, which it reads back from the module. Handlers of
    // atexit run while the interpreter still works, so closers that release Python objects can
    // run; they run last registered first, so handlers added after this import still find the
    // window system up.
    py::module_::import("atexit").attr("register")(m.attr("_shutdown"));
#ifdef PLOTVIA_PYTHON_TEST_GLUE
    PlotviaAddTestGlue(m);
#endif
}
