// The strings the chart module carries itself, in eleven language entries: English (United
// States and United Kingdom), German, French, Italian, Japanese, Korean, Portuguese (Brazil),
// Russian, Chinese (Simplified) and Spanish. A resource module in the user's language, when one
// is found, is looked at first.
#pragma once

#include "plotvia/OleTypes.h"

// The control's display name (its user type name in the registry).
inline constexpr UINT IDS_KVPLOTVIA = 1;
// "Can't zoom in.\nArea is too small."
inline constexpr UINT IDS_ZOOM_AREA_TOO_SMALL = 201;

// Adds the strings to the module's instance handle (again after a restart: entries are replaced).
void KvAddModuleStrings(HINSTANCE instance);
