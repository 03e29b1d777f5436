// What a host program needs to show a Plotvia chart: start the module and a window system,
// make a host window, create a chart control in it, fill it through IKvPlotvia (early bound) or
// IDispatch (late bound, by member names), pump messages, and save a window as PNG. A C++ host
// that wants the chart in its own terms (spans, exceptions, the look of `plotvia render`) uses
// plotvia::Chart of plotvia/Chart.h instead.
//
//     PlotviaStart("headless");                       // or "x11" for a real window
//     HWND host = PlotviaCreateHostWindow(800, 600, u"Plotvia");
//     IUnknown* control = PlotviaCreateControl(host); // fills the host's client area
//     IKvPlotvia* chart = nullptr;
//     PlvQueryInterface(control, &chart);
//     ...                                             // trends, scales, grid through chart
//     PlotviaPumpMessages();
//     PlotviaSaveWindowPng(host, "chart.png");
//     chart->Release();
//     PlotviaReleaseControl(control);                 // destroys the control and its window
//     PlotviaStop();
//
// A control can also be created by its programmatic identifier once the module is registered
// (DllRegisterServer, or `plotvia register`), and put into a window afterwards:
//
//     CLSID clsid;
//     CLSIDFromProgID(u"Norvane.Plotvia.1", &clsid);
//     CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, (void**)&control);
//     PlotviaLoadControlProperties(control, "chart.properties", &error);  // optional
//     PlotviaSiteControl(control, host);
//
// Everything runs on the thread that called PlotviaStart.
#pragma once

#include "plotvia/ComApi.h"
#include "plotvia/IConnectionPoint.h"
#include "plotvia/IKvMemorySampleSource.h"
#include "plotvia/IKvPlotvia.h"
#include "plotvia/IKvSampleSource.h"
#include "plotvia/IKvTableSampleSource.h"
#include "plotvia/IUnknown.h"
#include "plotvia/KvChartMessages.h"
#include "plotvia/OleAuto.h"
#include "plotvia/PlotviaPtr.h"
#include "plotvia/WinTypes.h"

#include <cstddef>
#include <string>

// Starts the window system with the named backend ("headless" or "x11") and the chart module
// (its texts in the user's language, the window messages its parts exchange). False, with a
// readable reason in *error, when the backend or the module cannot start.
bool PlotviaStart(const std::string& backend = "headless", std::string* error = nullptr);
// Stops the chart module, destroys every window and releases the module's shared objects.
void PlotviaStop();

// Self-registration: writes the type library "KvPlotvias" 1.0 and every creatable class
// ("Norvane.Plotvia.1", "Norvane.Trend.1", ...) into the registry, or removes them.
// SELFREG_E_TYPELIB or SELFREG_E_CLASS when that fails, else S_OK.
extern "C" HRESULT DllRegisterServer();
extern "C" HRESULT DllUnregisterServer();

// A visible top-level window whose client area is width x height pixels. A control created in it
// follows its size.
HWND PlotviaCreateHostWindow(int width, int height, const std::u16string& title = u"Plotvia");
// A top-level window of width x height pixels without frame or caption, shown without becoming
// the active window: the window a widget of another toolkit shows as its own pixels (the Qt
// ChartWidget embeds one). A control created in it follows its size.
HWND PlotviaCreateEmbeddedHostWindow(int width, int height);

// Creates a chart control with default properties as a child filling the host's client area
// (or at *rect, in the host's client coordinates). The caller holds one reference: give it back
// with PlotviaReleaseControl. Null when the window cannot be created.
IUnknown* PlotviaCreateControl(HWND host, const RECT* rect = nullptr);
// Puts a control made by CoCreateInstance (which has no window yet) into host, filling its client
// area (or at *rect), as PlotviaCreateControl does. False when control is no chart control, has a
// window already, or the window cannot be created.
bool PlotviaSiteControl(IUnknown* control, HWND host, const RECT* rect = nullptr);
// The control's window.
HWND PlotviaGetControlWindow(IUnknown* control);

// ---- stored properties ----------------------------------------------------------------------
// The control's seven stored properties ("BackColor", "BorderStyle", "PlotType",
// "PlotOrientation", "AllowSelection", "AllowScooters", "ShowScales") in a property file: the
// line "# plotvia properties 1", then one "Name=TYPE:value" line each (TYPE one of I2, I4, UI4,
// BOOL, R8, BSTR). Saving replaces the file whole. Loading reads the whole file before it changes
// anything: a malformed file, an unknown name or a value its property cannot take answers
// E_INVALIDARG (STG_E_FILENOTFOUND for a missing file) with "path: line N: ..." or
// "path: Name: ..." in *error, and the control keeps every property it had. Properties the file
// does not name take their defaults. A control loaded before it has a window shows the loaded
// properties when its window is made; one with a window shows them at once.
HRESULT PlotviaSaveControlProperties(IUnknown* control, const std::string& path,
                                     std::string* error = nullptr);
HRESULT PlotviaLoadControlProperties(IUnknown* control, const std::string& path,
                                     std::string* error = nullptr);
// Every stored property back to its default (BackColor white, vertical value axis, scooters
// allowed, selection not allowed, scales shown, standard chart, no border).
HRESULT PlotviaResetControlProperties(IUnknown* control);
// Gives back the reference of PlotviaCreateControl; the last one destroys the control.
void PlotviaReleaseControl(IUnknown* control);

// Dispatches messages until nothing is left to do (paints included).
void PlotviaPumpMessages();
// Runs the message loop for the given seconds of the window system's clock (0: until window is
// closed), painting and answering input as it comes.
void PlotviaRunFor(HWND window, int seconds);
// Paints what is pending and writes the window (children included) as a PNG file.
bool PlotviaSaveWindowPng(HWND window, const std::string& path);
// The same as a JPEG file of the given quality (1..100).
bool PlotviaSaveWindowJpeg(HWND window, const std::string& path, int quality = 90);

// An in-memory sample source holding count samples, as IKvSampleSource with one reference (give
// it back with Release). times are seconds since 1970-01-01 00:00 UTC in increasing order; a NaN
// value is a sample without a value; qualities (-1 good) may be null: then a sample is good when
// it has a value. A sample of bad quality is not drawn. Null when the memory cannot hold them.
IKvSampleSource* PlotviaCreateSampleSource(const double* times, const double* values,
                                           std::size_t count, const LONG* qualities = nullptr);

// One tag of a database table, as PlotviaOpenTableSource reads it.
struct PlotviaTable {
    std::string url;   // "sqlite:PATH" or "postgresql://USER[:PASSWORD]@HOST[:PORT]/DATABASE"
    std::string table; // a table or view, "schema.table" with a schema
    // The tag: a value of the tag column, or in a wide table (no tag column) a column's name.
    std::string tag;
    // The columns; empty names mean "tag", "time", "value" and "quality" (in any letter case).
    std::string tagColumn, timeColumn, valueColumn, qualityColumn;
    // The zone of times stored without one: "" local, "UTC", or a name of the zone database.
    std::string zone;
    // How quality codes read: "auto" (decided from the tag's codes), "minus-one", "opc-da",
    // "opc-ua" or "words"; uncertainAsBad leaves uncertain samples undrawn too.
    std::string quality = "auto";
    bool uncertainAsBad = false;
};

// A sample source of one tag of a table, as IKvSampleSource with one reference (give it to a
// trend with InitFromSamples, back with Release; it is also IKvTableSampleSource, late bound as
// Tag, Decimals, Unit, Count, RowsFetched, LastError). A trend on a time chart reads only the
// samples its pixel columns show, reduced by the database, and asks again after a zoom or a new
// size; before its first paint the source holds the tag reduced to 1024 columns of all its
// times (its autoscale range is exact). Null, with the database's message in *error (no
// password in it), when the table or tag cannot be read.
IKvSampleSource* PlotviaOpenTableSource(const PlotviaTable& table, std::string* error = nullptr);

// Seconds since 1970-01-01 00:00 UTC as an automation date (days since 30 December 1899), the
// form the time scales take.
constexpr DATE PlotviaDateFromUnixSeconds(double seconds) {
    return seconds / 86400.0 + 25569.0;
}
