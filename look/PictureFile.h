// A chart's picture as a file, written safely: the window's client area (a top-level host without
// its frame, a control as it is) goes through a temporary file beside the path and is renamed
// into place, so a failure never leaves a half-written file. A symbolic link is followed to the
// file it leads to (the link stays); a path that is there but not a regular file is refused.
//
// PNG and JPEG at the screen's 96 dots per inch are the window's own pixels. At any other
// resolution, and as PDF, SVG or PostScript, the window draws itself again on the vector device:
// the same layout, measured in inches, with texts kept as text in the documents.
#pragma once

#include "plotvia/WinTypes.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

class PixelSurface;

class PictureFile {
public:
    enum class Format { Png, Jpeg, Pdf, Svg, Ps };
    static constexpr int kScreenDpi = 96;
    // The detail a document keeps unless told otherwise: a trend is reduced to what one dot of
    // this many to the inch can show.
    static constexpr int kDocumentDpi = 300;
    struct Options {
        Format format = Format::Png;
        int dpi = 0; // pixels per inch of a PNG or JPEG, detail of a document; 0: the default
    };

    // ---- saving ----
    // False with a reason in *error ("path: not a regular file", "path: cannot write the
    // picture: No space left on device", "path: ... pixels ... is too large"). alongside (when
    // given) saves what belongs with the picture once the picture is written aside; when it
    // fails (setting *error) the picture is not put in place.
    static bool Save(HWND window, const std::string& path, Format format,
                     std::string* error = nullptr,
                     const std::function<bool(std::string*)>& alongside = {});
    static bool Save(HWND window, const std::string& path, const Options& options,
                     std::string* error = nullptr,
                     const std::function<bool(std::string*)>& alongside = {});
    // The format a file's extension names (.png, .jpg, .jpeg, .pdf, .svg, .ps, any letter case);
    // false for any other name.
    static bool FormatFor(const std::string& path, Format* format);
    static bool IsDocument(Format format) { return format >= Format::Pdf; }

    // ---- drawing ----
    // The window's client area as pixels; false for an unknown window.
    static bool CaptureClient(HWND window, PixelSurface& picture);
    // The client area drawn by the vector device as pixels at dpi, or as a document.
    static bool DrawImage(HWND window, int dpi, PixelSurface* picture, std::string* error);
    static bool DrawDocument(HWND window, Format format, int dpi, std::vector<std::uint8_t>* bytes,
                             std::string* error);

    // ---- files ----
    // Writes a file safely as described above: `write` fills the temporary file it is given
    // (errno set when it fails), then alongside runs, as for Save.
    static bool Replace(const std::string& path,
                        const std::function<bool(const std::string&)>& write, std::string* error,
                        const std::function<bool(std::string*)>& alongside = {});
    static bool WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes);

private:
    static std::filesystem::path FileBehind(const std::string& path);
};
