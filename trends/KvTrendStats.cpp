/*
 * Answers automation calls for a trend's figures: data range, bin extremes, mean and deviation,
 * regression and autoscale range. Nothing is computed or kept here: a getter reads the trend
 * behind m_trend at the time of the call, and the two setters pass their value on to it. Plain
 * figures go through Report, the fit's numbers through ReportFit, which also demands a valid
 * regression. While m_trend is null, both setters and any getter given a non-null pointer return
 * E_FAIL.
 */
#include "trends/KvTrendStats.h"

#include "platform/ole/DispTable.h"
#include "plotvia/OleAuto.h"
#include "trends/KvTrend.h"

namespace {

// A property that can be read and written has two entries under one id (10 and 11). VARIANT_BOOL
// is a typedef of short, so the member's C++ type cannot tell a flag from a 16-bit number;
// Type(VT_BOOL) says it is a flag.
const CDispInterface kvTrendStatisticsTable(
    IID_IKvTrendStatistics, u"IKvTrendStatistics",
    {
        DispGet(1, u"MinValue", &IKvTrendStatistics::get_MinValue),
        DispGet(2, u"MaxValue", &IKvTrendStatistics::get_MaxValue),
        DispGet(3, u"MinBinValue", &IKvTrendStatistics::get_MinBinValue),
        DispGet(4, u"MaxBinValue", &IKvTrendStatistics::get_MaxBinValue),
        DispGet(5, u"Mean", &IKvTrendStatistics::get_Mean),
        DispGet(6, u"StdDeviation", &IKvTrendStatistics::get_StdDeviation),
        DispGet(10, u"RegressionType", &IKvTrendStatistics::get_RegressionType),
        DispPut(10, u"RegressionType", &IKvTrendStatistics::put_RegressionType),
        DispGet(11, u"ShowRegressionLine", &IKvTrendStatistics::get_ShowRegressionLine)
            .Type(VT_BOOL),
        DispPut(11, u"ShowRegressionLine", &IKvTrendStatistics::put_ShowRegressionLine)
            .Type(VT_BOOL),
        DispGet(12, u"RegressionSampleCount", &IKvTrendStatistics::get_RegressionSampleCount),
        DispGet(13, u"LinearCorrelationR", &IKvTrendStatistics::get_LinearCorrelationR),
        DispGet(14, u"CoefficientOfDeterminationR2",
                &IKvTrendStatistics::get_CoefficientOfDeterminationR2),
        DispGet(15, u"RegressionCoefficientA", &IKvTrendStatistics::get_RegressionCoefficientA),
        DispGet(16, u"RegressionCoefficientB", &IKvTrendStatistics::get_RegressionCoefficientB),
        DispGet(17, u"RegressionCoefficientC", &IKvTrendStatistics::get_RegressionCoefficientC),
        DispGet(18, u"RegressionEquation", &IKvTrendStatistics::get_RegressionEquation),
        DispGet(19, u"AutoscaleMin", &IKvTrendStatistics::get_AutoscaleMin),
        DispGet(20, u"AutoscaleMax", &IKvTrendStatistics::get_AutoscaleMax),
    });

} // namespace

KvTrendStats::KvTrendStats() {
    // One part answers for both interface ids, so late-bound and early-bound callers reach the
    // same methods.
    AddInterface<IKvTrendStatistics>(&m_xStatistics);
    AddInterface<IDispatch>(&m_xStatistics);
    EnableAutomation();
}

// Checks the pointer before the trend, and leaves *out untouched on either failure. read runs only
// once there is a trend, so the lambdas need no null check.
template <class T, class Read> HRESULT KvTrendStats::Report(T* out, Read read) {
    if (out == nullptr)
        return E_POINTER;
    if (m_trend == nullptr)
        return E_FAIL;
    *out = read(*m_trend);
    return S_OK;
}

// Unlike Report, this clears *out before the trend is checked, so a caller that ignores E_FAIL
// reads 0 and not a number left from an earlier fit.
HRESULT KvTrendStats::ReportFit(double* out, double value) {
    if (out == nullptr)
        return E_POINTER;
    *out = 0.0;
    if (m_trend == nullptr || !m_trend->IsRegressionValid())
        return E_FAIL;
    *out = value;
    return S_OK;
}

// ---- IKvTrendStatistics -------------------------------------------------------------------

HRESULT KvTrendStats::XStatistics::get_MinValue(double* pVal) {
    // Until data has set the range, the trend holds its starting values, the largest double as
    // minimum and its negative as maximum. They are returned with S_OK, so a minimum above the
    // maximum means no range yet.
    return Outer()->Report(pVal, [](const KvTrend& t) { return t.GetDataMin(); });
}
HRESULT KvTrendStats::XStatistics::get_MaxValue(double* pVal) {
    return Outer()->Report(pVal, [](const KvTrend& t) { return t.GetDataMax(); });
}
HRESULT KvTrendStats::XStatistics::get_MinBinValue(double* pVal) {
    // The bars hold samples per bin, so this extreme is a count and not a value in the tag's unit.
    return Outer()->Report(pVal, [](const KvTrend& t) { return t.GetMinBinValue(); });
}
HRESULT KvTrendStats::XStatistics::get_MaxBinValue(double* pVal) {
    return Outer()->Report(pVal, [](const KvTrend& t) { return t.GetMaxBinValue(); });
}

HRESULT KvTrendStats::XStatistics::get_Mean(double* pVal) {
    const HRESULT hr = Outer()->Report(pVal, [](const KvTrend& t) { return t.GetMean(); });
    // m_trend may be dereferenced here because Report succeeds only with a trend. By then *pVal is
    // already written, so without statistics the caller gets E_FAIL together with the stored mean.
    if (SUCCEEDED(hr) && !Outer()->m_trend->HasStatistics())
        return E_FAIL;
    return hr;
}
HRESULT KvTrendStats::XStatistics::get_StdDeviation(double* pVal) {
    const HRESULT hr = Outer()->Report(pVal, [](const KvTrend& t) { return t.GetStdDeviation(); });
    if (SUCCEEDED(hr) && !Outer()->m_trend->HasStatistics())
        return E_FAIL;
    return hr;
}

HRESULT KvTrendStats::XStatistics::get_RegressionType(kvcRegressionTypeEnum* pVal) {
    return Outer()->Report(pVal, [](const KvTrend& t) {
        return static_cast<kvcRegressionTypeEnum>(t.GetRegressionType());
    });
}
HRESULT KvTrendStats::XStatistics::put_RegressionType(kvcRegressionTypeEnum newVal) {
    KvTrend* trend = Outer()->m_trend;
    if (trend == nullptr)
        return E_FAIL;
    // The value goes on without a range check, and no new fit is started from here.
    trend->SetRegressionType(newVal);
    return S_OK;
}

HRESULT KvTrendStats::XStatistics::get_ShowRegressionLine(VARIANT_BOOL* pVal) {
    return Outer()->Report(pVal, [](const KvTrend& t) {
        return static_cast<VARIANT_BOOL>(t.GetShowRegressionLine() ? 1 : 0);
    });
}
HRESULT KvTrendStats::XStatistics::put_ShowRegressionLine(VARIANT_BOOL newVal) {
    KvTrend* trend = Outer()->m_trend;
    if (trend == nullptr)
        return E_FAIL;
    // Any nonzero value switches the line on, so 1 works as well as VARIANT_TRUE, which is -1.
    trend->SetShowRegressionLine(newVal != 0);
    return S_OK;
}

HRESULT KvTrendStats::XStatistics::get_RegressionSampleCount(LONG* pVal) {
    return Outer()->Report(pVal, [](const KvTrend& t) {
        // No valid regression is an answer here, 0 with S_OK, where the coefficients return
        // E_FAIL.
        return t.IsRegressionValid() ? static_cast<LONG>(t.GetRegression().count) : 0;
    });
}

HRESULT KvTrendStats::XStatistics::get_LinearCorrelationR(double* pVal) {
    KvTrend* t = Outer()->m_trend;
    // The argument is evaluated before ReportFit can test the trend, hence the null check here;
    // the 0.0 merely fills the place, as ReportFit then fails. The coefficient getters below
    // follow the same pattern.
    return Outer()->ReportFit(pVal, t != nullptr ? t->GetRegression().r : 0.0);
}
HRESULT KvTrendStats::XStatistics::get_CoefficientOfDeterminationR2(double* pVal) {
    KvTrend* t = Outer()->m_trend;
    return Outer()->ReportFit(pVal, t != nullptr ? t->GetRegression().r2 : 0.0);
}
HRESULT KvTrendStats::XStatistics::get_RegressionCoefficientA(double* pVal) {
    KvTrend* t = Outer()->m_trend;
    return Outer()->ReportFit(pVal, t != nullptr ? t->GetRegression().a : 0.0);
}
HRESULT KvTrendStats::XStatistics::get_RegressionCoefficientB(double* pVal) {
    KvTrend* t = Outer()->m_trend;
    return Outer()->ReportFit(pVal, t != nullptr ? t->GetRegression().b : 0.0);
}
HRESULT KvTrendStats::XStatistics::get_RegressionCoefficientC(double* pVal) {
    KvTrend* t = Outer()->m_trend;
    return Outer()->ReportFit(pVal, t != nullptr ? t->GetRegression().c : 0.0);
}

// Does its own checks because the result is a string: *pVal is null on E_FAIL, and on success the
// caller owns the new BSTR and frees it.
HRESULT KvTrendStats::XStatistics::get_RegressionEquation(BSTR* pVal) {
    if (pVal == nullptr)
        return E_POINTER;
    *pVal = nullptr;
    KvTrend* t = Outer()->m_trend;
    if (t == nullptr || !t->IsRegressionValid())
        return E_FAIL;
    *pVal = SysAllocStringU16(t->GetRegression().equation);
    return S_OK;
}

HRESULT KvTrendStats::XStatistics::get_AutoscaleMin(double* pVal) {
    // Reported whether or not autoscale is on; a new trend starts with the range 0 to 1.
    return Outer()->Report(pVal, [](const KvTrend& t) { return t.GetAutoscaleMin(); });
}
HRESULT KvTrendStats::XStatistics::get_AutoscaleMax(double* pVal) {
    return Outer()->Report(pVal, [](const KvTrend& t) { return t.GetAutoscaleMax(); });
}
