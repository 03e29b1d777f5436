// What a person does with the chart in `plotvia view`, through the chart's own machinery: the
// viewer listens to the chart's events as any host does. Double-clicking the plot adds a scooter
// (a cursor line with every trend's value), dragging it moves it, dragging it out of the plot
// removes it (the chart does all that by itself). A rubber band zooms in: every press arms the
// chart's zoom mode. u or Backspace unzooms one level, Home all of them. The window title shows
// the zoom level, and why a zoom did not happen (a band too small, or no level left). Ctrl+P prints
// the view as it is (zoom, scooters) on an A4 page to a PDF file in the current directory,
// STEM-print-N.pdf with the first N not taken, and the title names it.
#pragma once

#include "platform/win/Platform.h"
#include "plotvia/IConnectionPoint.h"
#include "plotvia/IKvPlotvia.h"
#include "plotvia/PlotviaPtr.h"

#include <string>

class CDispatchEventSink;

class ViewInteraction {
public:
    // title: the window's title at zoom level 0.
    ViewInteraction(IUnknown* control, HWND titleWindow, std::u16string title);
    ~ViewInteraction(); // disconnects from the chart, and message boxes go where they went
    ViewInteraction(const ViewInteraction&) = delete;
    ViewInteraction& operator=(const ViewInteraction&) = delete;

    // Allows selection and connects to the chart's events; false when the chart refuses. From
    // then on the chart's message boxes (a zoom band too small) show as notices, and the view
    // goes on.
    bool Connect();
    // Shows a notice after the title (a message box of the chart's, one line) until the zoom
    // changes.
    void ShowNotice(const std::u16string& notice);
    // The title for a zoom level.
    static std::u16string TitleAt(const std::u16string& title, LONG level);
    // A new title at zoom level 0 (a live view tells its state there); shown at once.
    void SetTitle(std::u16string title);
    // The start of the names of printed files ("chart" unless set).
    void SetPrintStem(std::string stem) { m_printStem = std::move(stem); }
    // Prints as Ctrl+P does; the file's name, or empty with the reason in *error.
    std::string Print(std::string* error);

private:
    HRESULT OnEvent(DISPID event, const DISPPARAMS* params);
    void OnKey(LONG key);
    void OnMouseUp(POINT at);
    HWND PrintedWindow() const;

    PlotviaPtr<IKvPlotvia> m_chart;
    HWND m_titleWindow;
    std::u16string m_title;
    LONG m_zoomLevel = 0;
    std::string m_printStem = "chart";
    PlotviaPtr<IConnectionPoint> m_events;
    CDispatchEventSink* m_sink = nullptr;
    DWORD m_cookie = 0;
    MessageBoxHandler m_previousBoxes;
    bool m_boxesTaken = false;
    POINT m_press{}; // where the left button went down
    bool m_pressed = false;
    bool m_handled = false; // the press zoomed or moved a scooter
};
