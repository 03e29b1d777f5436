/*
 * Defines the entry's virtual destructor out of line, with default behaviour.
 */
#include "tooltips/KvToolTipEntry.h"

KvToolTipEntry::~KvToolTipEntry() = default;
