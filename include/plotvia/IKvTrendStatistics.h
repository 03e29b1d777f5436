// A trend's figures as the host sees them: the data range, mean and standard deviation, the
// histogram's smallest and largest bar, the regression against the master trend on an XY chart
// (its type, coefficients, r, r², pairs used and equation) and the last autoscale range. Dual
// interface; members in their published order. Every member fails with E_FAIL once the trend is
// gone; the regression figures fail with E_FAIL (and give 0) until a regression has run.
#pragma once

#include "plotvia/IDispatch.h"
#include "plotvia/KvChartEnums.h"

inline constexpr IID IID_IKvTrendStatistics = {
    0xAFF20E06, 0x53FA, 0x4711, {0x8E, 0x06, 0x03, 0xE1, 0x68, 0x7E, 0xB9, 0xB2}};

class IKvTrendStatistics : public IDispatch {
public:
    virtual HRESULT get_MinValue(double* pVal) = 0;                       // DISPID 1
    virtual HRESULT get_MaxValue(double* pVal) = 0;                       // 2
    virtual HRESULT get_MinBinValue(double* pVal) = 0;                    // 3
    virtual HRESULT get_MaxBinValue(double* pVal) = 0;                    // 4
    virtual HRESULT get_Mean(double* pVal) = 0;                           // 5
    virtual HRESULT get_StdDeviation(double* pVal) = 0;                   // 6
    virtual HRESULT get_RegressionType(kvcRegressionTypeEnum* pVal) = 0;  // 10
    virtual HRESULT put_RegressionType(kvcRegressionTypeEnum newVal) = 0; // 10
    virtual HRESULT get_ShowRegressionLine(VARIANT_BOOL* pVal) = 0;       // 11, 1 or 0
    virtual HRESULT put_ShowRegressionLine(VARIANT_BOOL newVal) = 0;      // 11
    virtual HRESULT get_RegressionSampleCount(LONG* pVal) = 0;            // 12
    virtual HRESULT get_LinearCorrelationR(double* pVal) = 0;             // 13
    virtual HRESULT get_CoefficientOfDeterminationR2(double* pVal) = 0;   // 14
    virtual HRESULT get_RegressionCoefficientA(double* pVal) = 0;         // 15
    virtual HRESULT get_RegressionCoefficientB(double* pVal) = 0;         // 16
    virtual HRESULT get_RegressionCoefficientC(double* pVal) = 0;         // 17
    virtual HRESULT get_RegressionEquation(BSTR* pVal) = 0;               // 18
    virtual HRESULT get_AutoscaleMin(double* pVal) = 0;                   // 19
    virtual HRESULT get_AutoscaleMax(double* pVal) = 0;                   // 20
};
PLV_DECLARE_IID(IKvTrendStatistics, IID_IKvTrendStatistics);
