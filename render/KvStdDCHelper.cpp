/*
 * Passes the device on to the template base and adds no behaviour of its own.
 */
#include "render/KvStdDCHelper.h"

KvStdDCHelper::KvStdDCHelper(CDC* pDC) : KvDCHelper<KvStdFont, KvStdPalette>(pDC) {}

KvStdDCHelper::~KvStdDCHelper() = default;
