// The host's view of a trend's figures (IKvTrendStatistics): the data range, mean and standard
// deviation, histogram extremes, the regression against the master trend and the last autoscale
// range. The figures live in the trend, which computes them; this object only reports them and
// holds the two regression settings' way in. It outlives its trend when the host holds it, and
// then answers E_FAIL.
#pragma once

#include "platform/ole/CCmdTarget.h"
#include "platform/ole/CInterfacePart.h"
#include "plotvia/IKvTrendStatistics.h"

class KvTrend;

class KvTrendStats : public CCmdTarget {
public:
    // ---- construction: one reference, the trend's ----------------------------------------
    KvTrendStats();

    // Set once by the trend, and to null when the trend goes.
    void SetTrend(KvTrend* trend) { m_trend = trend; }
    KvTrend* GetTrend() const { return m_trend; }
    // The automation interface (also the object's IDispatch), without an added reference.
    IKvTrendStatistics* GetStatisticsInterface() { return &m_xStatistics; }

    class XStatistics : public CInterfacePart<KvTrendStats, IKvTrendStatistics> {
    public:
        using CInterfacePart::CInterfacePart;
        HRESULT get_MinValue(double* pVal) override;
        HRESULT get_MaxValue(double* pVal) override;
        HRESULT get_MinBinValue(double* pVal) override;
        HRESULT get_MaxBinValue(double* pVal) override;
        HRESULT get_Mean(double* pVal) override;
        HRESULT get_StdDeviation(double* pVal) override;
        HRESULT get_RegressionType(kvcRegressionTypeEnum* pVal) override;
        HRESULT put_RegressionType(kvcRegressionTypeEnum newVal) override;
        HRESULT get_ShowRegressionLine(VARIANT_BOOL* pVal) override;
        HRESULT put_ShowRegressionLine(VARIANT_BOOL newVal) override;
        HRESULT get_RegressionSampleCount(LONG* pVal) override;
        HRESULT get_LinearCorrelationR(double* pVal) override;
        HRESULT get_CoefficientOfDeterminationR2(double* pVal) override;
        HRESULT get_RegressionCoefficientA(double* pVal) override;
        HRESULT get_RegressionCoefficientB(double* pVal) override;
        HRESULT get_RegressionCoefficientC(double* pVal) override;
        HRESULT get_RegressionEquation(BSTR* pVal) override;
        HRESULT get_AutoscaleMin(double* pVal) override;
        HRESULT get_AutoscaleMax(double* pVal) override;
    };

private:
    // A figure of the trend: E_FAIL without a trend, E_POINTER without an out argument.
    template <class T, class Read> HRESULT Report(T* out, Read read);
    // A regression figure: also E_FAIL, with 0 written, until a regression has run.
    HRESULT ReportFit(double* out, double value);

    KvTrend* m_trend = nullptr;
    XStatistics m_xStatistics{this};
};
