// Where a box of a given size lands on an anchor point: the anchor given in logical coordinates
// or as a fraction of the device's window, the box placed on it by alignment bits that name
// on-screen edges whatever way the mapping runs. Texts and images share it.
#pragma once

#include "plotvia/WinTypes.h"

class CDC;

class KvAnchorPlacement {
public:
    // Alignment bits: which on-screen edge or centre of the box lies on the anchor.
    enum Align : DWORD {
        kTop = 0x01,
        kVCentre = 0x02,
        kBottom = 0x04,
        kLeft = 0x10,
        kHCentre = 0x20,
        kRight = 0x40,
    };

    // The device's window and which of its axes run against the screen's.
    struct Mapping {
        SIZE windowExt;
        POINT windowOrg;
        bool flipX;
        bool flipY;
    };

    static Mapping ReadMapping(CDC* pDC);
    // The anchor in logical units: value itself, or origin + extent x value when relative.
    static int Anchor(double value, bool relative, LONG origin, LONG extent);
    // The box (left < right, top < bottom in logical units) of size placed on anchor. With more
    // than one bit of an axis set the later of the order top, bottom, centre / left, right, centre
    // wins; without any bit of an axis the box starts at the anchor.
    static RECT PlaceBox(DWORD alignment, const Mapping& m, POINT anchor, SIZE size);
    // A value from the host held inside the coordinate range before it becomes an integer (not a
    // number gives 0).
    static int ToCoordinate(double v);
};
