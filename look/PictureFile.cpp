#include "look/PictureFile.h"

#include "platform/gdi/PixelSurface.h"
#include "platform/win/Platform.h"
#include "platform/win/WinUser.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <unistd.h>

namespace {

// A file next to the output that a rename can move into place.
std::string TemporaryPath(const std::string& output) {
    return output + ".tmp-" + std::to_string(getpid());
}

} // namespace

bool PictureFile::CaptureClient(HWND window, PixelSurface& picture) {
    PixelSurface windowPicture;
    RECT frame{}, client{};
    POINT origin{0, 0};
    if (!CaptureWindow(window, &windowPicture) || !GetWindowRect(window, &frame) ||
        !GetClientRect(window, &client) || !ClientToScreen(window, &origin))
        return false;
    picture.Resize(client.right, client.bottom, 0);
    picture.CopyRect(windowPicture, origin.x - frame.left, origin.y - frame.top, 0, 0, client.right,
                     client.bottom);
    return true;
}

// The file a path names: through symbolic links (relative ones from their own directory) to the
// file they lead to, which need not exist yet.
std::filesystem::path PictureFile::FileBehind(const std::string& path) {
    namespace fs = std::filesystem;
    fs::path file = path;
    std::error_code ec;
    for (int hops = 0; hops < 40 && fs::is_symlink(fs::symlink_status(file, ec)); ++hops) {
        const fs::path next = fs::read_symlink(file, ec);
        if (ec)
            break;
        file = next.is_absolute() ? next : file.parent_path() / next;
    }
    return file;
}

bool PictureFile::Save(HWND window, const std::string& path, Format format, std::string* error,
                       const std::function<bool(std::string*)>& alongside) {
    namespace fs = std::filesystem;
    const fs::path file = FileBehind(path);
    std::error_code ec;
    const fs::file_status status = fs::status(file, ec);
    if (fs::exists(status) && !fs::is_regular_file(status)) {
        if (error != nullptr)
            *error = path + ": not a regular file";
        return false; // a device, a directory, a pipe ... is never replaced
    }
    PixelSurface picture;
    if (!CaptureClient(window, picture)) {
        if (error != nullptr)
            *error = path + ": the chart's window is gone";
        return false;
    }
    const std::string temporary = TemporaryPath(file.string());
    errno = 0;
    const bool written =
        format == Format::Jpeg ? picture.SaveJpeg(temporary) : picture.SavePng(temporary);
    const int writeError = errno;
    // What must be saved with the picture is saved before the picture takes its place, so that a
    // failure there leaves no picture of the run behind.
    if (written && alongside && !alongside(error)) {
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

bool PictureFile::SaveText(const std::string& text, const std::string& path, std::string* error) {
    namespace fs = std::filesystem;
    const fs::path file = FileBehind(path);
    std::error_code ec;
    const fs::file_status status = fs::status(file, ec);
    if (fs::exists(status) && !fs::is_regular_file(status)) {
        if (error != nullptr)
            *error = path + ": not a regular file";
        return false;
    }
    const std::string temporary = TemporaryPath(file.string());
    bool written = false;
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << text;
        written = static_cast<bool>(out.flush());
    }
    if (written) {
        fs::rename(temporary, file, ec);
        if (!ec)
            return true;
    }
    fs::remove(temporary, ec);
    if (error != nullptr)
        *error = path + ": cannot write the file";
    return false;
}
