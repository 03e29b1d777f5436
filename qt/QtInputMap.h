// Translations between Qt's input and the window system's: keys and virtual keys, mouse buttons,
// and the window system's cursors as Qt cursor shapes. The virtual keys, buttons and cursor
// numbers are the published ones the window system speaks.
#pragma once

#include "plotvia/WinTypes.h"

#include <Qt>

class QtInputMap {
public:
    // The virtual key of a Qt key (0 when the window system has none); keypad digits and signs
    // become the numeric-pad keys.
    static UINT VirtualKeyOf(int key, Qt::KeyboardModifiers modifiers);
    // The Qt key of a virtual key, and the modifier it needs (the keypad's); Qt::Key_unknown for
    // none.
    static int QtKeyOf(UINT virtualKey, Qt::KeyboardModifiers* modifiers);
    // The text a key press types, for keys that type one; empty for the others.
    static char16_t TextOf(UINT virtualKey, bool shift);

    // 1 left, 2 right, 4 middle; 0 for the other buttons.
    static UINT ButtonOf(Qt::MouseButton button);
    static Qt::MouseButton QtButtonOf(UINT button);

    // The Qt shape of a cursor resource number (IDC_ARROW 32512 ...); the arrow for unknown ones.
    static Qt::CursorShape CursorShapeOf(WORD cursorId);
};
