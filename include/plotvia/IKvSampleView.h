// An optional extension of a sample source that holds more samples than a picture can show (a
// database table of years of data): the trend that reads it says which times its plot shows and
// where the plot's pixel columns begin, and the source then hands out only the samples that decide
// the picture. Per column and unbroken run of good samples these are the first and the last, the
// smallest and the largest value, and the samples where the data break off or resume; a line
// drawn through them paints the same pixels as a line through every sample.
#pragma once

#include "plotvia/IUnknown.h"
#include "plotvia/KvSampleRecord.h"

// {1697E8C0-2951-4616-9E74-254D13D498DD}
inline constexpr IID IID_IKvSampleView = {
    0x1697E8C0, 0x2951, 0x4616, {0x9E, 0x74, 0x25, 0x4D, 0x13, 0xD4, 0x98, 0xDD}};

// A trend on a time chart offers its view before it reads the source, and again when the view
// changes (a zoom, a new size of the plot): it then reads the source again when the answer is
// S_OK.
class IKvSampleView : public IUnknown {
public:
    // The plot shows the file times from..to (inclusive). columns holds count ascending file
    // times, the first equal to from: pixel column k shows the times from columns[k] up to the
    // next column's start, the last one up to to. The source keeps the nearest sample before from
    // and after to as well, so that lines reach the plot's edges. S_OK when the samples changed
    // (read them again), S_FALSE when they already serve this view; E_INVALIDARG when to is before
    // from, count is negative or columns are not ascending from from; E_POINTER for missing
    // columns; another failure status when the samples could not be read (the source then keeps
    // those it had).
    virtual HRESULT SetView(LONGLONG from, LONGLONG to, LONG count, const LONGLONG* columns) = 0;
};
PLV_DECLARE_IID(IKvSampleView, IID_IKvSampleView);
