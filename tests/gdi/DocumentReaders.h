// The independent readers of the files the vector device writes, run as programs: poppler's
// pdftoppm, pdftotext and pdffonts, and librsvg's rsvg-convert. Each turns a document into
// pixels or text the tests can look at.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/gdi/PixelSurface.h"

extern char** environ;

namespace readers {

// Runs a program (looked up on PATH) with its standard output into `out` (when given), its
// standard error to nowhere when quiet; true when it exits with status 0. The arguments go to
// the program as they are, through no shell.
inline bool Run(const std::vector<std::string>& argv, const std::string& out = "",
                bool quiet = false) {
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!out.empty())
        posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
    if (quiet)
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    int started = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0)
        return false;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

inline std::string ReadText(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// The first page of a PDF at `dpi`, as pdftoppm draws it; empty when it cannot.
inline PixelSurface PdfPage(const std::string& pdf, int dpi = 96) {
    std::string stem = pdf + ".page";
    PixelSurface page;
    if (Run({"pdftoppm", "-r", std::to_string(dpi), "-png", "-singlefile", pdf, stem}))
        PixelSurface::LoadImageFile(stem + ".png", &page);
    std::filesystem::remove(stem + ".png");
    return page;
}

// An SVG drawn by rsvg-convert at its own size (96 pixels to the inch).
inline PixelSurface SvgPicture(const std::string& svg) {
    std::string png = svg + ".png";
    PixelSurface picture;
    if (Run({"rsvg-convert", "-b", "white", "-o", png, svg}))
        PixelSurface::LoadImageFile(png, &picture);
    std::filesystem::remove(png);
    return picture;
}

// The text pdftotext finds, or pdffonts' table of fonts.
inline std::string PdfText(const std::string& pdf) {
    std::string out = pdf + ".txt";
    Run({"pdftotext", "-layout", pdf, out});
    std::string text = ReadText(out);
    std::filesystem::remove(out);
    return text;
}
inline std::string PdfFonts(const std::string& pdf) {
    std::string out = pdf + ".fonts";
    Run({"pdffonts", pdf}, out);
    std::string text = ReadText(out);
    std::filesystem::remove(out);
    return text;
}

// How far, in pixels, the ink of `a` lies from the ink of `b` at worst: each clearly dark pixel
// of a looks for a pixel of b within `reach` that is at least a little dark (anti-aliased edges
// differ between renderers); reach + 1 means "not found".
inline int InkDistance(const PixelSurface& a, const PixelSurface& b, int reach = 4,
                       POINT* where = nullptr) {
    auto darkest = [](const PixelSurface& s, int x, int y) {
        std::uint32_t c = s.Pixel(x, y);
        bool inside = x >= 0 && y >= 0 && x < s.Width() && y < s.Height();
        return inside ? std::min({int(c >> 16 & 0xFF), int(c >> 8 & 0xFF), int(c & 0xFF)}) : 255;
    };
    auto ink = [&](const PixelSurface& s, int x, int y) { return darkest(s, x, y) < 200; };
    int worst = 0;
    for (int y = 0; y < a.Height(); ++y)
        for (int x = 0; x < a.Width(); ++x) {
            if (darkest(a, x, y) >= 100)
                continue;
            int found = reach + 1;
            for (int d = 0; d <= reach && found > reach; ++d)
                for (int v = -d; v <= d && found > reach; ++v)
                    for (int u = -d; u <= d; ++u)
                        if (std::max(std::abs(u), std::abs(v)) == d && ink(b, x + u, y + v)) {
                            found = d;
                            break;
                        }
            if (found > worst && where)
                *where = POINT{x, y};
            worst = std::max(worst, found);
        }
    return worst;
}

} // namespace readers
