/*
 * Translates keys, mouse buttons and cursors between the window system's numbers and Qt's. The
 * functions keep no state; they handle contiguous ranges by arithmetic and search constant tables
 * for the rest. Both key directions read the same tables, so an entry added there serves
 * VirtualKeyOf and QtKeyOf alike.
 */
#include "QtInputMap.h"

namespace {
// Virtual keys (their published numbers) and the Qt keys they stand for; letters and digits are
// handled apart.
struct KeyName {
    UINT vk;
    int key;
};

constexpr UINT kNumpad0 = 0x60;
constexpr UINT kF1 = 0x70;
constexpr UINT kF12 = 0x7B;

// Order matters where a number repeats: Return and Enter both become 0x0D, while 0x0D turns back
// into Return, the first match.
const KeyName kKeys[] = {
    {0x08, Qt::Key_Backspace}, {0x09, Qt::Key_Tab},    {0x0D, Qt::Key_Return},
    {0x0D, Qt::Key_Enter},     {0x10, Qt::Key_Shift},  {0x11, Qt::Key_Control},
    {0x12, Qt::Key_Alt},       {0x13, Qt::Key_Pause},  {0x14, Qt::Key_CapsLock},
    {0x1B, Qt::Key_Escape},    {0x20, Qt::Key_Space},  {0x21, Qt::Key_PageUp},
    {0x22, Qt::Key_PageDown},  {0x23, Qt::Key_End},    {0x24, Qt::Key_Home},
    {0x25, Qt::Key_Left},      {0x26, Qt::Key_Up},     {0x27, Qt::Key_Right},
    {0x28, Qt::Key_Down},      {0x2D, Qt::Key_Insert}, {0x2E, Qt::Key_Delete},
    {0x5D, Qt::Key_Menu},
};

// The numeric pad's signs, which Qt reports as the sign keys with the keypad modifier.
const KeyName kKeypadSigns[] = {
    {0x6A, Qt::Key_Asterisk}, {0x6B, Qt::Key_Plus},  {0x6D, Qt::Key_Minus},
    {0x6E, Qt::Key_Period},   {0x6F, Qt::Key_Slash},
};

struct CursorName {
    WORD id;
    Qt::CursorShape shape;
};

// Read from id to shape only, so several ids may share a shape, as 32515 and 30978 do.
const CursorName kCursors[] = {
    {32512, Qt::ArrowCursor},     {32513, Qt::IBeamCursor},
    {32514, Qt::WaitCursor},      {32515, Qt::CrossCursor},
    {32516, Qt::UpArrowCursor},   {32642, Qt::SizeFDiagCursor},
    {32643, Qt::SizeBDiagCursor}, {32644, Qt::SizeHorCursor},
    {32645, Qt::SizeVerCursor},   {32646, Qt::SizeAllCursor},
    {32648, Qt::ForbiddenCursor}, {32649, Qt::PointingHandCursor},
    {32650, Qt::BusyCursor},      {32651, Qt::WhatsThisCursor},
    {30978, Qt::CrossCursor},  // the magnifier of zoom mode
    {30986, Qt::SplitHCursor}, // dragging a line sideways (a scooter)
};
} // namespace

// Returns 0 for a key with no virtual key here.
UINT QtInputMap::VirtualKeyOf(int key, Qt::KeyboardModifiers modifiers) {
    bool keypad = modifiers.testFlag(Qt::KeypadModifier);
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return static_cast<UINT>(key); // 'A'..'Z'
    // Key_7 gives 0x67 from the keypad and 0x37, its character code, from the main row.
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return keypad ? kNumpad0 + static_cast<UINT>(key - Qt::Key_0) : static_cast<UINT>(key);
    if (key >= Qt::Key_F1 && key <= Qt::Key_F12)
        return kF1 + static_cast<UINT>(key - Qt::Key_F1);
    // Keypad keys that are no sign, such as arrows or Enter, fall through to the general table. A
    // sign key without the modifier is in neither table and gives 0.
    if (keypad)
        for (const KeyName& k : kKeypadSigns)
            if (k.key == key)
                return k.vk;
    for (const KeyName& k : kKeys)
        if (k.key == key)
            return k.vk;
    return 0;
}

// Writes modifiers on every path, so the pointer must not be null; the keypad flag is set just for
// pad digits and signs.
int QtInputMap::QtKeyOf(UINT vk, Qt::KeyboardModifiers* modifiers) {
    *modifiers = Qt::NoModifier;
    if ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9'))
        return static_cast<int>(vk);
    if (vk >= kNumpad0 && vk <= kNumpad0 + 9) {
        *modifiers = Qt::KeypadModifier;
        return Qt::Key_0 + static_cast<int>(vk - kNumpad0);
    }
    if (vk >= kF1 && vk <= kF12)
        return Qt::Key_F1 + static_cast<int>(vk - kF1);
    // Left and right variants merge into one Qt key, which VirtualKeyOf turns into 0x10, so the
    // side is lost on a round trip. Control and Alt below behave the same way.
    if (vk == 0xA0 || vk == 0xA1)
        return Qt::Key_Shift;
    if (vk == 0xA2 || vk == 0xA3)
        return Qt::Key_Control;
    if (vk == 0xA4 || vk == 0xA5)
        return Qt::Key_Alt;
    for (const KeyName& k : kKeypadSigns)
        if (k.vk == vk) {
            *modifiers = Qt::KeypadModifier;
            return k.key;
        }
    for (const KeyName& k : kKeys)
        if (k.vk == vk)
            return k.key;
    return Qt::Key_unknown;
}

// Gives 0 where no text is known, which includes shifted digits and the numeric pad. Unshifted 'A'
// (65) becomes 65 - 65 + 97, which is 'a'.
char16_t QtInputMap::TextOf(UINT vk, bool shift) {
    if (vk >= 'A' && vk <= 'Z')
        return static_cast<char16_t>(shift ? vk : vk - 'A' + 'a');
    if (vk >= '0' && vk <= '9' && !shift)
        return static_cast<char16_t>(vk);
    if (vk == 0x20)
        return u' ';
    return 0;
}

// Each button has its own bit, so values can be combined into a mask; other buttons give 0.
UINT QtInputMap::ButtonOf(Qt::MouseButton button) {
    switch (button) {
    case Qt::LeftButton:
        return 1;
    case Qt::RightButton:
        return 2;
    case Qt::MiddleButton:
        return 4;
    default:
        return 0;
    }
}

// Expects a single button: 0, or a combination such as 3, ends up as the left button.
Qt::MouseButton QtInputMap::QtButtonOf(UINT button) {
    switch (button) {
    case 2:
        return Qt::RightButton;
    case 4:
        return Qt::MiddleButton;
    default:
        return Qt::LeftButton;
    }
}

// An id missing from the table shows the arrow.
Qt::CursorShape QtInputMap::CursorShapeOf(WORD id) {
    for (const CursorName& c : kCursors)
        if (c.id == id)
            return c.shape;
    return Qt::ArrowCursor;
}
