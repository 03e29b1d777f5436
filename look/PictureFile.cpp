/*
 * Makes a picture of a window's client area, as pixels or as a document, and puts it on disk. Save
 * checks the path, holds the whole result in memory, and only then calls Replace, whose callback
 * writes the temporary file that is renamed over the target. Pixels are copied from the window at
 * screen resolution and drawn anew at any other; documents are drawn through DrawPage on a
 * VectorTarget. A failed drawing therefore touches no file.
 */
#include "look/PictureFile.h"

#include "platform/gdi/GdiApi.h"
#include "platform/gdi/PixelSurface.h"
#include "platform/gdi/VectorTarget.h"
#include "platform/win/Platform.h"
#include "platform/win/WinUser.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <unistd.h>

namespace {

// A file next to the output that a rename can move into place.
std::string TemporaryPath(const std::string& output) {
    // The process id keeps two processes saving to one path apart. The suffix hides the extension
    // (chart.png.tmp-4711), so whoever writes the file must know the format already, as Save does
    // from its options.
    return output + ".tmp-" + std::to_string(getpid());
}

VectorTarget::Format TargetFormat(PictureFile::Format format) {
    switch (format) {
    case PictureFile::Format::Pdf:
        return VectorTarget::Format::Pdf;
    case PictureFile::Format::Svg:
        return VectorTarget::Format::Svg;
    case PictureFile::Format::Ps:
        return VectorTarget::Format::Ps;
    default:
        return VectorTarget::Format::Image;
    }
}

// The client area drawn on a page of its own size, one device unit to a screen pixel.
bool DrawPage(HWND window, VectorTarget& target, std::string* error) {
    // The false asks for an ordinary device, where PrintJob passes true for a printing one. The DC
    // is deleted here whether or not the painting worked, so the caller finishes the target after
    // its DC is gone.
    HDC dc = CreateVectorDC(&target, false);
    bool drawn = dc != nullptr && PrintWindow(window, dc, PW_CLIENTONLY) != FALSE;
    if (dc != nullptr)
        DeleteDC(dc);
    if (!drawn && error != nullptr)
        *error = "the chart's window is gone";
    return drawn;
}

bool ClientSize(HWND window, SIZE* size) {
    // A client rectangle starts at 0,0, so right and bottom are its width and height. An empty
    // area fails like a missing window, which spares the callers a page without size.
    RECT client{};
    if (!IsWindow(window) || !GetClientRect(window, &client))
        return false;
    *size = SIZE{client.right, client.bottom};
    return size->cx > 0 && size->cy > 0;
}

} // namespace

bool PictureFile::CaptureClient(HWND window, PixelSurface& picture) {
    // CaptureWindow gives the window with its frame, so the client area is cut out of that
    // picture. The caller's surface is not resized until every call has succeeded.
    PixelSurface windowPicture;
    RECT frame{}, client{};
    POINT origin{0, 0};
    if (!CaptureWindow(window, &windowPicture) || !GetWindowRect(window, &frame) ||
        !GetClientRect(window, &client) || !ClientToScreen(window, &origin))
        return false;
    picture.Resize(client.right, client.bottom, 0);
    // The client's corner within the window is the difference of two screen positions: a window at
    // 100,50 whose client area starts at 108,81 is copied from 8,31. A control without a frame is
    // copied from 0,0.
    picture.CopyRect(windowPicture, origin.x - frame.left, origin.y - frame.top, 0, 0, client.right,
                     client.bottom);
    return true;
}

bool PictureFile::DrawImage(HWND window, int dpi, PixelSurface* picture, std::string* error) {
    SIZE size{};
    if (!ClientSize(window, &size)) {
        if (error != nullptr)
            *error = "the chart's window is gone";
        return false;
    }
    const double scale = double(dpi) / kScreenDpi;
    // Rounded up so that a part of a pixel at the edge still gets a whole one: 641 pixels at 144
    // dots per inch make 961.5, thus 962. The 1e-6 keeps a product a rounding error above 960 from
    // becoming 961.
    const long width = std::lround(std::ceil(size.cx * scale - 1e-6));
    const long height = std::lround(std::ceil(size.cy * scale - 1e-6));
    if (width > VectorTarget::kMaxImageSide || height > VectorTarget::kMaxImageSide) {
        if (error != nullptr)
            *error = std::to_string(width) + " x " + std::to_string(height) + " pixels at " +
                     std::to_string(dpi) + " dots per inch is too large (at most " +
                     std::to_string(VectorTarget::kMaxImageSide) + " on a side)";
        return false;
    }
    return DrawClientAt(window, dpi, picture, error);
}

bool PictureFile::DrawDocument(HWND window, Format format, int dpi,
                               std::vector<std::uint8_t>* bytes, std::string* error) {
    SIZE size{};
    if (!ClientSize(window, &size)) {
        if (error != nullptr)
            *error = "the chart's window is gone";
        return false;
    }
    // The page keeps the window's size at 96 units to the inch, so 960 pixels are 10 inches
    // whatever dpi says; dpi sets only the detail.
    VectorTarget target(TargetFormat(format), size.cx, size.cy, kScreenDpi,
                        dpi > 0 ? dpi : kDocumentDpi);
    return DrawPage(window, target, error) && target.Finish(bytes, error);
}

// The file a path names: through symbolic links (relative ones from their own directory) to the
// file they lead to, which need not exist yet.
std::filesystem::path PictureFile::FileBehind(const std::string& path) {
    namespace fs = std::filesystem;
    fs::path file = path;
    std::error_code ec;
    // Renaming onto a link would replace the link itself, hence the search for its end. A link
    // /plots/now.png to runs/7.png leads to /plots/runs/7.png. The limit of 40 ends a circle of
    // links, and the path reached by then is the answer.
    for (int hops = 0; hops < 40 && fs::is_symlink(fs::symlink_status(file, ec)); ++hops) {
        const fs::path next = fs::read_symlink(file, ec);
        if (ec)
            break;
        file = next.is_absolute() ? next : file.parent_path() / next;
    }
    return file;
}

bool PictureFile::FormatFor(const std::string& path, Format* format) {
    std::string ext = std::filesystem::path(path).extension().string();
    // The extension is the last one with its dot, so run.1.PDF gives .pdf. The unsigned char
    // matters because tolower is undefined for negative values.
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    const std::pair<const char*, Format> names[] = {{".png", Format::Png},   {".jpg", Format::Jpeg},
                                                    {".jpeg", Format::Jpeg}, {".pdf", Format::Pdf},
                                                    {".svg", Format::Svg},   {".ps", Format::Ps}};
    for (const auto& [name, f] : names)
        if (ext == name) {
            *format = f;
            return true;
        }
    return false;
}

bool PictureFile::WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    // Closing flushes what is still buffered, so a full disk may show only now; the stream is
    // tested after it for that reason.
    out.close();
    return static_cast<bool>(out);
}

bool PictureFile::Replace(const std::string& path,
                          const std::function<bool(const std::string&)>& write, std::string* error,
                          const std::function<bool(std::string*)>& alongside) {
    namespace fs = std::filesystem;
    const fs::path file = FileBehind(path);
    std::error_code ec;
    const fs::file_status status = fs::status(file, ec);
    // A path where nothing exists yet passes, since the rename will create it.
    if (fs::exists(status) && !fs::is_regular_file(status)) {
        if (error != nullptr)
            *error = path + ": not a regular file";
        return false; // a device, a directory, a pipe ... is never replaced
    }
    const std::string temporary = TemporaryPath(file.string());
    // Cleared so that an old errno is not reported as the reason for this failure, and read right
    // after the write, before other calls can change it.
    errno = 0;
    const bool written = write(temporary);
    const int writeError = errno;
    // What must be saved with the picture is saved before the picture takes its place, so that a
    // failure there leaves no picture of the run behind.
    if (written && alongside && !alongside(error)) {
        // The error text is left as alongside set it.
        fs::remove(temporary, ec);
        return false;
    }
    if (written) {
        fs::rename(temporary, file, ec);
        if (!ec)
            return true;
    }
    fs::remove(temporary, ec);
    if (error != nullptr)
        *error = path + ": cannot write the picture" +
                 (!written && writeError != 0 ? std::string(": ") + std::strerror(writeError)
                  : ec                        ? ": " + ec.message()
                                              : std::string());
    return false;
}

bool PictureFile::Save(HWND window, const std::string& path, Format format, std::string* error,
                       const std::function<bool(std::string*)>& alongside) {
    return Save(window, path, Options{format, 0}, error, alongside);
}

bool PictureFile::Save(HWND window, const std::string& path, const Options& options,
                       std::string* error, const std::function<bool(std::string*)>& alongside) {
    namespace fs = std::filesystem;
    // Replace makes the same check, but here it comes before the drawing, which would otherwise be
    // done in vain.
    std::error_code ec;
    const fs::file_status status = fs::status(FileBehind(path), ec);
    if (fs::exists(status) && !fs::is_regular_file(status)) {
        if (error != nullptr)
            *error = path + ": not a regular file";
        return false;
    }
    std::string why;
    std::vector<std::uint8_t> bytes;
    PixelSurface picture;
    bool drawn = false;
    const int dpi = options.dpi > 0 ? options.dpi : kScreenDpi;
    // Documents get options.dpi and not the local dpi, because a 0 must reach DrawDocument to
    // become 300 there instead of 96. CaptureClient gives no reason of its own, so one is
    // supplied.
    if (IsDocument(options.format))
        drawn = DrawDocument(window, options.format, options.dpi, &bytes, &why);
    else if (dpi == kScreenDpi)
        drawn = CaptureClient(window, picture) || (why = "the chart's window is gone", false);
    else
        drawn = DrawImage(window, dpi, &picture, &why);
    if (!drawn) {
        if (error != nullptr)
            *error = path + ": " + why;
        return false;
    }
    return Replace(
        path,
        [&](const std::string& temporary) {
            if (IsDocument(options.format))
                return WriteBytes(temporary, bytes);
            // A resolution other than the screen's is recorded in the file, so a report shows
            // the picture at its size in inches; a screen picture is written as it always was.
            const int recorded = dpi == kScreenDpi ? 0 : dpi;
            return options.format == Format::Jpeg ? picture.SaveJpeg(temporary, 90, recorded)
                                                  : picture.SavePng(temporary, recorded);
        },
        error, alongside);
}
