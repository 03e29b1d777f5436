/*
 * Builds a logical palette from a fixed colour table and keeps one shared instance behind a static
 * owning pointer. Callers borrow that instance and never own it. ReleaseShared destroys it, so
 * pointers handed out earlier must not be used after that.
 */
#include "render/KvStdPalette.h"

#include <memory>
#include <vector>

namespace {
// 11 groups of six shades of one hue and a grey, from black to white (0xRRGGBB).
constexpr DWORD kEntries[77] = {
    0xFFCCCC, 0xFF9999, 0xFF6666, 0xFF0000, 0xCC0000, 0x800000, 0x000000, 0xFFCC99, 0xFF9966,
    0xFF6633, 0xFF6600, 0xCC6600, 0x663300, 0x333333, 0xFFCC66, 0xFFCC33, 0xFFCC00, 0xCC9900,
    0x996600, 0x333300, 0x404040, 0xFFFFCC, 0xFFFF99, 0xFFFF66, 0xFFFF00, 0xCCCC00, 0x808000,
    0x666666, 0xCCFFCC, 0x99FF99, 0x66FF66, 0x00FF00, 0x00CC00, 0x008000, 0x808080, 0x99FFCC,
    0x66FFCC, 0x33FFCC, 0x33CC99, 0x009966, 0x006633, 0x999999, 0xCCFFFF, 0x99FFFF, 0x66FFFF,
    0x00FFFF, 0x00CCCC, 0x008080, 0xC0C0C0, 0x99CCFF, 0x6699CC, 0x3399CC, 0x336699, 0x006699,
    0x003366, 0xCCCCCC, 0xCCCCFF, 0x9999FF, 0x6666FF, 0x0000FF, 0x0000CC, 0x000080, 0xE0E0E0,
    0xCC99FF, 0xCC66FF, 0xCC33FF, 0x9933CC, 0x663399, 0x330066, 0xEEEEEE, 0xFFCCFF, 0xFF99FF,
    0xFF66FF, 0xFF00FF, 0xCC00CC, 0x800080, 0xFFFFFF};

// Made with the first object inside, so that it is destroyed at exit before the drawing device
// it was created from.
std::unique_ptr<KvStdPalette>& SharedPalette() {
    static std::unique_ptr<KvStdPalette> palette = std::make_unique<KvStdPalette>();
    return palette;
}
} // namespace

KvStdPalette::KvStdPalette() {
    // LOGPALETTE already contains one entry, so room for 77 more is enough with one to spare.
    std::vector<BYTE> storage(sizeof(LOGPALETTE) + sizeof(PALETTEENTRY) * 77);
    auto* lp = reinterpret_cast<LOGPALETTE*>(storage.data());
    lp->palVersion = 0x300;
    lp->palNumEntries = 77;
    for (int i = 0; i < 77; ++i) {
        DWORD c = kEntries[i];
        // The table is 0xRRGGBB, so 0xCC9900 splits into red 0xCC, green 0x99 and blue 0x00; a
        // COLORREF has red and blue the other way round.
        lp->palPalEntry[i] = PALETTEENTRY{static_cast<BYTE>(c >> 16), static_cast<BYTE>(c >> 8),
                                          static_cast<BYTE>(c), 0};
    }
    CreatePalette(lp);
}

KvStdPalette::~KvStdPalette() {
    try {
        // An exception leaving a destructor would end the process.
        DeleteObject();
    } catch (...) {
    }
}

KvStdPalette* KvStdPalette::GetShared() {
    // The static is initialised only once, so after ReleaseShared it stays null until it is
    // refilled here.
    if (!SharedPalette())
        SharedPalette() = std::make_unique<KvStdPalette>();
    return SharedPalette().get();
}

void KvStdPalette::ReleaseShared() {
    SharedPalette().reset();
}

KvStdPalette* GetStdPalette() {
    return KvStdPalette::GetShared();
}
