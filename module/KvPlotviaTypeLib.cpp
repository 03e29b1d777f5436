/*
 * Builds the description of the KvPlotvias 1.0 type library once, as a constant at namespace
 * scope, and hands it out by reference. The library is given interface identifiers, not member
 * tables. The one table defined here has no members and stands before the library, so it is
 * constructed first: objects in one source file are initialised in the order of their definitions.
 * The module's self-registration takes the library identifier from this object.
 */
#include "module/KvPlotviaTypeLib.h"

#include "plotvia/IKvAxisTicks.h"
#include "plotvia/IKvChartBars.h"
#include "plotvia/IKvChartFollow.h"
#include "plotvia/IKvChartScale.h"
#include "plotvia/IKvChartScaleEvents.h"
#include "plotvia/IKvChartTimeScale.h"
#include "plotvia/IKvDatasets.h"
#include "plotvia/IKvHistogram.h"
#include "plotvia/IKvHistogramEvents.h"
#include "plotvia/IKvPlotvia.h"
#include "plotvia/IKvScooters.h"
#include "plotvia/IKvTagDataColors.h"
#include "plotvia/IKvToolTips.h"
#include "plotvia/IKvTrend.h"
#include "plotvia/IKvTrendAnnotations.h"
#include "plotvia/IKvTrendGrid.h"
#include "plotvia/IKvTrendLive.h"
#include "plotvia/IKvTrendMarkers.h"
#include "plotvia/IKvTrendStatistics.h"
#include "plotvia/IKvTrends.h"

namespace {

// Declared for hosts written against the library; no object implements it.
const CDispInterface kvTagDataColorsTable(IID_IKvTagDataColors, u"IKvTagDataColors", {});

// An identifier whose interface has no member table yet is left out until it has one.
const CTypeLibrary kvPlotvias(LIBID_KvPlotvias, u"KvPlotvias", 1, 0,
                              {
                                  IID_IKvPlotvia,          IID_IKvPlotviaEvents,
                                  IID_IKvTrends,           IID_IKvTrend,
                                  IID_IKvTrendStatistics,  IID_IKvHistogram,
                                  IID_IKvHistogramEvents,  IID_IKvChartScale,
                                  IID_IKvChartScaleEvents, IID_IKvChartTimeScale,
                                  IID_IKvDatasets,         IID_IKvDataset,
                                  IID_IKvChartBars,        IID_IKvChartBar,
                                  IID_IKvTrendGrid,        IID_IKvTrendAnnotations,
                                  IID_IKvScooters,         IID_IKvTrendMarkers,
                                  IID_IKvToolTips,         IID_IKvTagDataColors,
                                  IID_IKvChartFollow,      IID_IKvTrendLive,
                                  IID_IKvAxisTicks,
                              });

} // namespace

// Every call returns the same object, which the caller must not delete. The language leaves the
// order of static initialisation across source files open, so a call from another file's static
// initialiser may come before the library is constructed.
const CTypeLibrary& KvPlotviasLibrary() {
    return kvPlotvias;
}
