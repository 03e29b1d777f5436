// One step of user input before the window system has routed it: what the input driver queues and
// what a backend's native events become. The step is the public one of the backend interface, so
// that a backend outside the library (PlotviaWindowBackend.h) speaks the same input.
#pragma once

#include "plotvia/PlotviaWindowBackend.h"

using RawInput = PlotviaRawInput;
