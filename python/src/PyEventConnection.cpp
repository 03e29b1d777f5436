/*
 * Connects a Python callable to the events of a COM object and undoes the connection once. Connect
 * turns the interface argument into candidate identifiers, takes the first connection point the
 * object offers for them, and advises a sink whose callback converts the arguments and calls the
 * handler. The matching Unadvise and releases go into m_hold, which Disconnect or the destructor
 * lets go through the apartment. The interface's dispatch table, looked up while connecting,
 * supplies event and parameter names afterwards; it may be null, and the code that reads it has a
 * fallback for that.
 */
#include "PyEventConnection.h"

#include "PyComError.h"
#include "PyDispatch.h"
#include "PyEntry.h"
#include "PyVariant.h"

#include "platform/ole/CDispatchEventSink.h"
#include "platform/sys/WideText.h"
#include "plotvia/ComApi.h"
#include "plotvia/IConnectionPoint.h"
#include "plotvia/IKvPlotvia.h"

namespace {

// The outgoing dispatch interfaces of the object model, tried in turn when none is named.
const IID* const kEventInterfaces[] = {&IID_IKvPlotviaEvents};

// Falls back to the identifier in braces when no table is registered. That text starts with a
// brace, so it cannot match a name in Candidates, which takes such text as an identifier before it
// compares names.
std::string NameOf(const IID& iid) {
    const CDispInterface* table = CDispInterface::Lookup(iid);
    if (table != nullptr)
        return Utf8FromWide(table->GetName());
    WCHAR text[40] = {};
    // The text form takes 38 characters and a terminating null, so 40 is enough.
    StringFromGUID2(iid, text, 40);
    return Utf8FromWide(text);
}

// Does not return, so callers release the references they own before calling it.
[[noreturn]] void Refuse(HRESULT hr, const std::string& what) {
    PyComError::Failure failure;
    failure.hr = hr;
    failure.member = what;
    PyComError::Raise(failure);
}

// The interfaces to try for the argument given to connect().
std::vector<IID> Candidates(py::handle interface) {
    if (interface.is_none()) {
        std::vector<IID> all;
        for (const IID* iid : kEventInterfaces)
            all.push_back(*iid);
        return all;
    }
    // Anything but None is matched by its str() text, so the argument need not be a string.
    const std::string text = py::str(interface);
    // A leading brace commits to parsing an identifier; a malformed one raises instead of being
    // tried as a name. A well-formed one is accepted even if it is not in kEventInterfaces, and
    // the connection may then have no table.
    if (!text.empty() && text[0] == '{') {
        IID iid{};
        if (FAILED(CLSIDFromString(WideFromUtf8(text).c_str(), &iid)))
            throw py::value_error("'" + text + "' is not an interface identifier");
        return {iid};
    }
    for (const IID* iid : kEventInterfaces)
        if (NameOf(*iid) == text)
            return {*iid};
    throw py::value_error("'" + text +
                          "' is not an event interface plotvia knows; name it by "
                          "its identifier in braces");
}

} // namespace

std::unique_ptr<PyEventConnection> PyEventConnection::Connect(py::handle source, py::object handler,
                                                              py::handle interface) {
    if (!py::isinstance<PyDispatch>(source))
        throw py::type_error("connect() takes a plotvia.Dispatch as its source");
    if (!PyCallable_Check(handler.ptr()))
        throw py::type_error("the event handler must be callable: handler(name, *args)");
    return InApartment([&] {
        IDispatch* object = source.cast<PyDispatch&>().Get();
        const std::string where = source.cast<PyDispatch&>().InterfaceName();
        IConnectionPointContainer* container = nullptr;
        HRESULT hr = object->QueryInterface(IID_IConnectionPointContainer,
                                            reinterpret_cast<void**>(&container));
        if (FAILED(hr))
            Refuse(hr, where + " (it has no connection points)");
        IConnectionPoint* point = nullptr;
        IID events{};
        // hr and events keep the last attempt, so when no candidate is found the error reports the
        // status and name of the last one tried.
        for (const IID& candidate : Candidates(interface)) {
            hr = container->FindConnectionPoint(candidate, &point);
            events = candidate;
            if (SUCCEEDED(hr))
                break;
        }
        // Only the lookup needs the container, so its reference goes back before the check below
        // can raise.
        container->Release();
        // A success status with a null point is turned into E_NOINTERFACE, because the error has
        // to carry a failing status.
        if (FAILED(hr) || point == nullptr)
            Refuse(FAILED(hr) ? hr : E_NOINTERFACE,
                   where + " (no connection point for " +
                       (interface.is_none() ? std::string("its events") : NameOf(events)) + ")");
        const CDispInterface* table = CDispInterface::Lookup(events);
        // The handler is captured by value, so the sink keeps the callable alive. The table is
        // captured as a plain pointer and has to outlive the sink.
        auto* sink = new CDispatchEventSink(events, [handler, table](DISPID id, DISPPARAMS* p) {
            try {
                const CDispMember* m =
                    table != nullptr ? table->FindMember(id, DISPATCH_METHOD) : nullptr;
                py::list args;
                args.append(m != nullptr ? Utf8FromWide(m->name) : "event " + std::to_string(id));
                // rgvarg holds the arguments last-first, so walking it backwards restores
                // declaration order: with cArgs 3, k takes 2, 1, 0. The test comes before the
                // decrement, so zero arguments, or a null p, ends the loop without a read.
                for (UINT k = p != nullptr ? p->cArgs : 0; k-- > 0;)
                    args.append(PyVariant::ToPython(p->rgvarg[k]));
                // The handler's return value is dropped; the event has no result for Python to
                // set.
                handler(*py::tuple(args));
            } catch (...) {
                // Nothing crosses into the chart: the call that caused the event raises it.
                PyApartment::Get().KeepCallbackError(std::current_exception());
            }
            return S_OK;
        });
        DWORD cookie = 0;
        hr = point->Advise(sink, &cookie);
        if (FAILED(hr)) {
            // No hold exists yet at this point, so both references are given back by hand.
            sink->Release();
            point->Release();
            Refuse(hr, where + " (the connection point refused the sink)");
        }
        // The constructor is private, which std::make_unique could not reach.
        std::unique_ptr<PyEventConnection> connection(new PyEventConnection);
        connection->m_table = table;
        // The order matters: the point must still be alive to take the cookie back, and the sink's
        // own reference goes last so that the sink outlives Unadvise.
        connection->m_hold = PyHold(
            [point, cookie, sink] {
                point->Unadvise(cookie);
                point->Release();
                sink->Release();
            },
            PyApartment::Order::Connection);
        return connection;
    });
}

void PyEventConnection::Disconnect() {
    // Letting go twice is harmless, since the hold clears its id the first time. Running as an
    // entry also raises here whatever error a handler left behind during the disconnect.
    InApartment([&] { m_hold.Let(); });
}

std::string PyEventConnection::InterfaceName() const {
    return m_table != nullptr ? Utf8FromWide(m_table->GetName()) : std::string("events");
}

// Reads only the table, so it still answers after a disconnect; without a table the dictionary is
// empty.
py::dict PyEventConnection::Events() const {
    py::dict events;
    if (m_table == nullptr)
        return events;
    for (const CDispMember& m : m_table->GetMembers()) {
        py::list params;
        for (const DispParamInfo& p : m.params)
            params.append(Utf8FromWide(p.name));
        events[py::str(Utf8FromWide(m.name))] = py::tuple(params);
    }
    return events;
}

void PyEventConnection::Register(py::module_& m) {
    py::class_<PyEventConnection>(m, "Connection",
                                  "An event handler connected to an object's connection point.")
        .def("disconnect", &PyEventConnection::Disconnect,
             "Disconnects the handler; no event reaches it afterwards.")
        .def_property_readonly("connected", &PyEventConnection::IsConnected)
        .def_property_readonly("events", &PyEventConnection::Events,
                               "The events of the interface: name -> parameter names.")
        .def_property_readonly("interface", &PyEventConnection::InterfaceName)
        .def("__enter__", [](py::object self) { return self; })
        .def("__exit__",
             [](PyEventConnection& c, py::args) {
                 c.Disconnect();
                 // False lets an exception from the with block carry on after the handler is
                 // disconnected.
                 return false;
             })
        .def("__repr__", [](const PyEventConnection& c) {
            return "<plotvia.Connection " + c.InterfaceName() +
                   (c.IsConnected() ? "" : ", disconnected") + ">";
        });
    m.def("connect", &PyEventConnection::Connect, py::arg("source"), py::arg("handler"),
          py::arg("interface") = py::none(),
          R"(Connects handler(name, *args) to the events of source, a plotvia.Dispatch.

interface: None for the object's event interface (IKvPlotviaEvents for the chart), or an event
interface's name or identifier in braces. Returns a Connection.)");
}
