/*
 * Lays a window's client area on one sheet and delivers the page. Print works out the geometry in
 * printer dots, maps window pixels onto the printable area, lets the window paint itself and
 * returns the document's bytes. PrintToFile and PrintToPrinter check their destination first, then
 * call Print, and hand the bytes on only when the page is complete. PaperFromName sets just the
 * paper size of a Page and leaves its other settings alone.
 */
#include "look/PrintJob.h"

#include "platform/gdi/GdiApi.h"
#include "platform/gdi/VectorTarget.h"
#include "platform/win/WinUser.h"

#include <cups/cups.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>

namespace {

constexpr double kMmPerInch = 25.4;

std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

bool ToDouble(const std::string& text, double* value) {
    const char* end = text.data() + text.size();
    // The whole text must be the number: "210" passes, "210 " does not. from_chars ignores the
    // locale, so the decimal sign is always a point, and it accepts "inf" and "nan", which the
    // last test refuses.
    auto [ptr, ec] = std::from_chars(text.data(), end, *value);
    return ec == std::errc() && ptr == end && !text.empty() && std::isfinite(*value);
}

std::string Millimetres(double dots, int dpi) {
    return std::to_string(std::lround(dots / dpi * kMmPerInch)) + " mm";
}

} // namespace

bool PrintJob::PaperFromName(const std::string& name, Page* page) {
    const struct {
        const char* name;
        double w, h;
    } sizes[] = {{"a3", 297, 420},
                 {"a4", 210, 297},
                 {"a5", 148, 210},
                 {"letter", 215.9, 279.4},
                 {"legal", 215.9, 355.6}};
    const std::string n = Lower(name);
    for (const auto& s : sizes)
        if (n == s.name) {
            page->widthMm = s.w, page->heightMm = s.h;
            return true;
        }
    // Zero stands for a missing unit and is refused below. "8.5x11in" loses its unit, splits at
    // the x and becomes 215.9 by 279.4 mm. Both sides must lie between 20 and 5000 mm; on failure
    // the page keeps its old size.
    double perUnit = 0;
    std::string numbers = n;
    if (n.size() > 2 && n.compare(n.size() - 2, 2, "mm") == 0)
        perUnit = 1;
    else if (n.size() > 2 && n.compare(n.size() - 2, 2, "in") == 0)
        perUnit = kMmPerInch;
    numbers.resize(n.size() > 2 ? n.size() - 2 : 0);
    const std::size_t x = numbers.find('x');
    double w = 0, h = 0;
    if (perUnit == 0 || x == std::string::npos || !ToDouble(numbers.substr(0, x), &w) ||
        !ToDouble(numbers.substr(x + 1), &h) || w * perUnit < 20 || h * perUnit < 20 ||
        w * perUnit > 5000 || h * perUnit > 5000)
        return false;
    page->widthMm = w * perUnit, page->heightMm = h * perUnit;
    return true;
}

bool PrintJob::Print(HWND window, PictureFile::Format format, const Page& page,
                     std::vector<std::uint8_t>* bytes, std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error != nullptr)
            *error = why;
        return false;
    };
    RECT client{};
    if (!IsWindow(window) || !GetClientRect(window, &client) || client.right <= 0 ||
        client.bottom <= 0)
        return fail("the chart's window is gone");
    if (format != PictureFile::Format::Pdf && format != PictureFile::Format::Ps)
        return fail("printing makes PDF or PostScript");
    const int dpi = std::clamp(page.dpi, 72, 2400);
    const double w = client.right, h = client.bottom;
    // Under Automatic a square window counts as portrait.
    bool landscape = page.orientation == Orientation::Landscape ||
                     (page.orientation == Orientation::Automatic && w > h);
    double paperW = page.widthMm, paperH = page.heightMm;
    // Turned only when the paper's shape disagrees with the orientation, so paper already given
    // wide stays wide for landscape.
    if (landscape != (paperW > paperH))
        std::swap(paperW, paperH);
    // Everything on the page in the printer's dots.
    const double dots = dpi / kMmPerInch;
    // A4 upright at 300 dots per inch is about 2480 by 3508 dots; margins of 10 mm take 118 on
    // each side and leave about 2244 by 3272.
    const double pageW = paperW * dots, pageH = paperH * dots, margin = page.marginMm * dots;
    const double areaW = pageW - 2 * margin, areaH = pageH - 2 * margin;
    // The negated comparison also refuses a margin that is not a number.
    if (!(page.marginMm >= 0) || areaW < 1 || areaH < 1)
        return fail("the margins leave no room on the page");
    // Printer dots per window pixel. A scale of 1 at 300 dots per inch gives 3.125; fitting an 800
    // by 600 window on landscape A4 gives the smaller of 4.09 and 3.74, so the height decides.
    const double scale = page.scale > 0 ? page.scale * dpi / PictureFile::kScreenDpi
                                        : std::min(areaW / w, areaH / h);
    if (w * scale > areaW + 0.5 || h * scale > areaH + 0.5)
        return fail("at that scale the chart is " + Millimetres(w * scale, dpi) + " x " +
                    Millimetres(h * scale, dpi) + ", more than the page's " +
                    Millimetres(areaW, dpi) + " x " + Millimetres(areaH, dpi) +
                    " inside its margins");
    VectorTarget target(format == PictureFile::Format::Pdf ? VectorTarget::Format::Pdf
                                                           : VectorTarget::Format::Ps,
                        pageW, pageH, dpi, dpi);
    HDC dc = CreateVectorDC(&target, true);
    if (dc == nullptr)
        return fail("the page could not be made");
    // The window's pixels onto the printable area, centred across it, from its top.
    SetMapMode(dc, MM_ANISOTROPIC);
    SetWindowExtEx(dc, client.right, client.bottom, nullptr);
    SetViewportExtEx(dc, static_cast<int>(std::lround(w * scale)),
                     static_cast<int>(std::lround(h * scale)), nullptr);
    // In device dots, which the extents do not scale. The 800 pixels above fill 2992 of 3272 dots,
    // so the picture starts at 118 + 140, about 258.
    SetViewportOrgEx(dc, static_cast<int>(std::lround(margin + (areaW - w * scale) / 2)),
                     static_cast<int>(std::lround(margin)), nullptr);
    // Given in window pixels, so it must follow the mapping; it keeps painting beyond the client
    // area out of the margins.
    IntersectClipRect(dc, 0, 0, client.right, client.bottom);
    const bool drawn = PrintWindow(window, dc, PW_CLIENTONLY) != FALSE;
    DeleteDC(dc);
    if (!drawn)
        return fail("the chart's window is gone");
    return target.Finish(bytes, error);
}

bool PrintJob::PrintToFile(HWND window, const std::string& path, const Page& page,
                           std::string* error) {
    PictureFile::Format format = PictureFile::Format::Pdf;
    if (!PictureFile::FormatFor(path, &format) ||
        (format != PictureFile::Format::Pdf && format != PictureFile::Format::Ps)) {
        if (error != nullptr)
            *error = path + ": a printed page is written as .pdf or .ps";
        return false;
    }
    std::vector<std::uint8_t> bytes;
    std::string why;
    if (!Print(window, format, page, &bytes, &why)) {
        if (error != nullptr)
            *error = path + ": " + why;
        return false;
    }
    return PictureFile::Replace(
        path,
        [&](const std::string& temporary) { return PictureFile::WriteBytes(temporary, bytes); },
        error);
}

int PrintJob::PrintToPrinter(HWND window, const std::string& printer, const std::string& title,
                             const Page& page, std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error != nullptr)
            *error = why;
        return 0;
    };
    // A null name asks CUPS for the default destination.
    cups_dest_t* dest =
        cupsGetNamedDest(CUPS_HTTP_DEFAULT, printer.empty() ? nullptr : printer.c_str(), nullptr);
    if (dest == nullptr)
        return fail(printer.empty() ? std::string("there is no default printer")
                                    : "there is no printer named '" + printer + "'");
    // Copied because the destination is freed next, and because printer is empty when the default
    // was asked for.
    const std::string name = dest->name;
    cupsFreeDests(1, dest);
    std::vector<std::uint8_t> bytes;
    std::string why;
    // Drawn before the job is created, so a failed drawing leaves no empty job on the server.
    if (!Print(window, PictureFile::Format::Pdf, page, &bytes, &why))
        return fail(why);
    // The document goes to the server from memory: no file is left anywhere for it.
    const int job = cupsCreateJob(CUPS_HTTP_DEFAULT, name.c_str(), title.c_str(), 0, nullptr);
    if (job <= 0)
        return fail(name + ": " + cupsLastErrorString());
    bool sent = cupsStartDocument(CUPS_HTTP_DEFAULT, name.c_str(), job, title.c_str(),
                                  CUPS_FORMAT_PDF, 1) == HTTP_STATUS_CONTINUE;
    sent =
        sent && cupsWriteRequestData(CUPS_HTTP_DEFAULT, reinterpret_cast<const char*>(bytes.data()),
                                     bytes.size()) == HTTP_STATUS_CONTINUE;
    // Called even when sending failed, to end the request. The successful IPP statuses run up to
    // this one, so a job accepted with ignored options counts as finished.
    const bool finished =
        cupsFinishDocument(CUPS_HTTP_DEFAULT, name.c_str()) <= IPP_STATUS_OK_CONFLICTING;
    if (!sent || !finished) {
        // Kept before the cancelling, which replaces the last CUPS error with its own result.
        const std::string reason = cupsLastErrorString();
        cupsCancelJob2(CUPS_HTTP_DEFAULT, name.c_str(), job, 0);
        return fail(name + ": " + reason);
    }
    return job;
}
