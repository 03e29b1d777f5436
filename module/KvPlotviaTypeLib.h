// The chart's type library "KvPlotvias" 1.0: the interfaces of its object model, each described
// by the member table registered for its identifier. A new interface joins with one line, its
// identifier, in KvPlotviaTypeLib.cpp.
#pragma once

#include "module/KvTypeInfoCache.h"
#include "platform/ole/CTypeLibrary.h"

// The library, which lives for the whole process.
const CTypeLibrary& KvPlotviasLibrary();
