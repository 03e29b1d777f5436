// Moved to the public headers; kept so that code in the tree can include it by this path.
#pragma once

#include "plotvia/OleTypes.h"
