// A chart's picture as a file, written safely: the window's client area (a top-level host without
// its frame, a control as it is) goes through a temporary file beside the path and is renamed
// into place, so a failure never leaves a half-written file. A symbolic link is followed to the
// file it leads to (the link stays); a path that is there but not a regular file is refused.
#pragma once

#include "plotvia/WinTypes.h"

#include <filesystem>
#include <functional>
#include <string>

class PixelSurface;

class PictureFile {
public:
    enum class Format { Png, Jpeg };
    // False with a reason in *error ("path: not a regular file", "path: cannot write the
    // picture: No space left on device"). alongside (when given) saves what belongs with the
    // picture once the picture is written aside; when it fails (setting *error) the picture is
    // not put in place.
    static bool Save(HWND window, const std::string& path, Format format,
                     std::string* error = nullptr,
                     const std::function<bool(std::string*)>& alongside = {});
    // A text (a chart's description) written to path the same safe way; false with a reason
    // ("path: cannot write the file").
    static bool SaveText(const std::string& text, const std::string& path,
                         std::string* error = nullptr);
    // The window's client area as pixels; false for an unknown window.
    static bool CaptureClient(HWND window, PixelSurface& picture);

private:
    static std::filesystem::path FileBehind(const std::string& path);
};
