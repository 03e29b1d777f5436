// The record behind every drawing-object handle. Objects are counted while alive; an object that
// is deleted while still selected into a device lives on until it is no longer selected anywhere.
#pragma once

#include <memory>
#include <vector>

#include "platform/gdi/GdiDefs.h"

class CGdiObject;
class PixelSurface;

struct GdiObject {
    DWORD type = 0;
    bool stock = false;
    bool deleted = false;
    int uses = 0; // selections into devices and saved device states
    CGdiObject* wrapper = nullptr;
    bool wrapperOwned = false;

    LOGPEN pen{};
    LOGBRUSH brush{};
    bool halftone = false;                // the checkerboard brush (text and background colours)
    std::shared_ptr<PixelSurface> pixels; // bitmap surface, or a pattern brush's pattern
    LOGFONTW font{};
    RECT rgn{}; // normalised; empty means a null region
    std::vector<PALETTEENTRY> palette;

    // ---- handles ----
    static GdiObject* From(HGDIOBJ h); // null unless h names a live object
    static GdiObject* From(DWORD type, HGDIOBJ h);
    HGDIOBJ Handle() { return reinterpret_cast<HGDIOBJ>(this); }

    // ---- life ----
    static GdiObject* Create(DWORD type); // counted, registered
    static GdiObject* CreateStock(DWORD type);
    void Use() { ++uses; }
    void Unuse();  // frees a deleted object when its last use ends
    bool Delete(); // false for stock objects
    static int LiveCount(DWORD type);

private:
    void Destroy();
};
