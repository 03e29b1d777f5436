// Input as a person gives it on the X display: through the server's test extension, the pointer
// really moves and the keys are really pressed, so they reach whatever window the server gives
// them to (unlike the input driver's events, which are sent to a chosen window). Available when
// the build found the extension and a display is open.
#pragma once

#include "plotvia/WinTypes.h"

#include <string>

bool RealInputAvailable();
// Moves the pointer to a screen position.
void RealPointerTo(int x, int y);
// Presses and releases a key: a letter 'A'..'Z' or VK_ESCAPE.
void RealKey(UINT virtualKey);
// Presses or releases the left button where the pointer is.
void RealLeftButton(bool down);
// The title of the window the server gives the keys to; empty when it is none of a client's.
std::string RealFocusTitle();
