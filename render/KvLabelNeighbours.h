// Keeps the boxed labels of neighbouring items apart: a label that knows whom it belongs to asks
// for another item whose label box overlaps its own horizontal span, and reports where its box
// finally went. The scooter manager answers it for the labels of its scooters.
#pragma once

#include "plotvia/WinTypes.h"

class KvDrawPrimitive;

class KvLabelNeighbours {
public:
    // The label box of another item than owner whose label box has its left or right edge within
    // [left, right] (the one whose left edge is nearest to left), and whether that item lies
    // before owner (a smaller position). False when there is none.
    virtual bool FindNeighbourLabel(int left, int right, const KvDrawPrimitive* owner,
                                    RECT& neighbourBox, bool& neighbourBefore) = 0;
    // Where owner's label box was finally drawn.
    virtual void StoreLabelBox(const KvDrawPrimitive* owner, const RECT& box) = 0;

    // Moves owner's box sideways until it is gap units clear of an overlapping neighbour's label:
    // to the right of a neighbour that lies before owner, else to the left. Stores the final box
    // (so that labels drawn later see it) and answers the shift.
    LONG KeepApart(RECT& box, const KvDrawPrimitive* owner, LONG gap) {
        RECT neighbour{};
        bool before = false;
        LONG shift = 0;
        if (FindNeighbourLabel(box.left, box.right, owner, neighbour, before))
            shift = before ? neighbour.right + gap - box.left : neighbour.left - gap - box.right;
        box.left += shift;
        box.right += shift;
        StoreLabelBox(owner, box);
        return shift;
    }

protected:
    ~KvLabelNeighbours() = default;
};
