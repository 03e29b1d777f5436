// The record the scooter manager hands to the chart window with its three registered messages
// (KVWM_NEEDSCOOTERINFO, KVWM_ALERTSCOOTERMOVED, KVWM_ALERTSCOOTERCONTEXT): the manager fills
// state and x, the chart writes the label, its colours and one text and colour per bubble before
// the message returns. One record per manager, reused for every message.
#pragma once

#include "platform/gdi/GdiDefs.h"

#include <string>
#include <vector>

struct KvScooterInfo {
    // What happened to the scooter the message is about.
    enum State : LONG {
        kAdded = 0,   // just added
        kRefresh = 2, // its texts are to be computed again
        kMoved = 3,   // the user moved it (also while dragging) or dragged it out
    };

    LONG state = kAdded;
    LONG x = 0; // logical x in the plot area; the chart may change it (snapping)
    std::u16string label;
    COLORREF textColor = 0;
    LOGBRUSH background{BS_SOLID, 0xFFFFFF, HS_CROSS};
    std::vector<std::u16string> valueTexts;
    std::vector<COLORREF> valueColors;

    // Sets state and x and empties what the chart writes.
    void Prepare(LONG newState, LONG newX) {
        state = newState;
        x = newX;
        label.clear();
        valueTexts.clear();
        valueColors.clear();
    }
};
