// A window printed on paper: its client area drawn on a printing device (the chart follows its
// printing rules: point-sized fonts, pens and pictures scaled by the printer's resolution, black
// for white text) over one page of a PDF or PostScript document, placed in the page's margins at
// a scale. The document is written to a file or handed to a CUPS printer.
#pragma once

#include "look/PictureFile.h"
#include "plotvia/WinTypes.h"

#include <cstdint>
#include <string>
#include <vector>

class PrintJob {
public:
    enum class Orientation { Automatic, Portrait, Landscape };
    struct Page {
        double widthMm = 210; // the paper as it is named (A4), before turning it
        double heightMm = 297;
        Orientation orientation = Orientation::Automatic; // landscape for a wide window
        double marginMm = 10;                             // on every side
        double scale = 0; // 0: as large as the margins allow; else the size on screen times this
        int dpi = 300;    // the printer's resolution
    };

    // ---- the page ----
    // A4, A3, A5, Letter, Legal (any letter case), or WIDTHxHEIGHTmm / WIDTHxHEIGHTin; false
    // for anything else.
    static bool PaperFromName(const std::string& name, Page* page);

    // ---- printing ----
    // The window's client area on one page of a document (Format::Pdf or Format::Ps); false with
    // a reason when the page has no room or the window is gone.
    static bool Print(HWND window, PictureFile::Format format, const Page& page,
                      std::vector<std::uint8_t>* bytes, std::string* error);
    // The same written safely to a file, PDF or PostScript by its extension.
    static bool PrintToFile(HWND window, const std::string& path, const Page& page,
                            std::string* error);
    // The page as a PDF job for a CUPS printer (the server's default destination when printer
    // is empty), titled `title`; its job id, or 0 with the reason in *error (no such printer,
    // no default one, the server refusing the job).
    static int PrintToPrinter(HWND window, const std::string& printer, const std::string& title,
                              const Page& page, std::string* error);
};
