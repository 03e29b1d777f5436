// plotvia.Connection: a Python callable connected to an object's outgoing dispatch interface
// through the object's connection point, with a real event sink (CDispatchEventSink). Each event
// calls handler(name, *args), the arguments in declaration order and converted as results are.
// The chart fires events synchronously, so the handler runs inside the call that caused the
// event (a scripted click, a zoom); an error it raises never reaches the chart, which is told the
// event was handled, and is raised when that call returns to Python.
//
//     connection = plotvia.connect(chart.control, lambda name, *args: print(name, args))
//     ...
//     connection.disconnect()          # or: with plotvia.connect(...):
#pragma once

#include "PyHold.h"

#include "platform/ole/DispTable.h"

#include <pybind11/pybind11.h>

#include <string>

namespace py = pybind11;

class PyEventConnection {
public:
    // interface: None (the object's event interface), its name or its identifier in braces.
    static std::unique_ptr<PyEventConnection> Connect(py::handle source, py::object handler,
                                                      py::handle interface);
    static void Register(py::module_& m);

    void Disconnect();
    bool IsConnected() const { return m_hold.IsHeld(); }
    // The events: name -> the names of their parameters.
    py::dict Events() const;
    std::string InterfaceName() const;

private:
    PyEventConnection() = default;

    PyHold m_hold;
    const CDispInterface* m_table = nullptr;
};
