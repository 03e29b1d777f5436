// The label texts of one axis: a fixed number of labels at evenly spaced values between a minimum
// and a maximum. Two instantiations share this interface: KvAxisLabels<double> for value axes and
// KvAxisLabels<__int64> for time axes (file times in 100 ns ticks). A label set knows nothing about
// pixels; the multi-axis object places and draws its texts.
#pragma once

#include "plotvia/WinTypes.h"

#include <cstdint>
#include <string>
#include <vector>

class KvTrend;
class KvDataset;
class IKvTimeConverter;
class IKvTimeSettings;

template <typename T> class KvAxisLabels {
public:
    // ---- construction ----------------------------------------------------------------------
    // Base = minimum, empty format, absolute mode, no formatters; labels computed at once. The
    // time instantiation also creates its private time service instances first.
    KvAxisLabels(T minimum, T maximum, int count);
    virtual ~KvAxisLabels();
    KvAxisLabels(const KvAxisLabels&) = delete;
    KvAxisLabels& operator=(const KvAxisLabels&) = delete;

    // ---- settings; every setter except SetColor and SetValueFormatter recomputes ------------
    virtual void GetRange(T& minimum, T& maximum) const;
    virtual void SetRange(T minimum, T maximum);
    virtual void GetBase(T& base) const;
    virtual void SetBase(T base);
    virtual int GetLabelCount() const;
    virtual void SetLabelCount(int count);
    virtual COLORREF GetColor() const;
    virtual void SetColor(OLE_COLOR color);
    virtual std::u16string GetFormat() const;
    virtual void SetFormat(const std::u16string& format);
    virtual bool IsRelative() const;
    virtual void SetRelative(bool relative);
    virtual const std::vector<std::u16string>& GetLabels() const;
    // Changes whenever the texts do; never the same for two different sets of texts, so that a
    // measurement of them can be kept with it.
    std::uint64_t GetRevision() const { return m_revision; }
    // Stored only: the owner sets it before a call that recomputes.
    virtual void SetValueFormatter(KvTrend* trend);
    virtual void SetNumberFormatSource(KvDataset* dataset);

    // ---- texts ------------------------------------------------------------------------------
    // One value as text: the trend's formatter, else the dataset's number format, else "%g".
    virtual void FormatValue(T value, std::u16string& text) const;
    // Back to the given range and count with base = minimum and no format, mode or formatters;
    // the time service instances are released too. Does not recompute.
    virtual void Reset(T minimum, T maximum, int count);
    virtual void Compute();
    // Replaces one computed text (the margin fitting shortens long labels); until the next
    // recompute.
    void ReplaceLabel(int index, const std::u16string& text);
    // The text as computed, before any replacement: what a fitting to a new width starts from.
    const std::u16string& ComputedLabel(int index) const;

private:
    void Relabelled();
    void CreateTimeService();
    void ReleaseTimeService();
    std::u16string ValueText(double x) const;
    std::u16string SourceText(double x, const char* plain) const;
    std::u16string AbsoluteTime(__int64 v) const;

    T m_minimum;
    T m_maximum;
    T m_base;
    int m_count;
    COLORREF m_color = 0;
    std::u16string m_format;
    bool m_relative = false;
    std::vector<std::u16string> m_labels;
    std::vector<std::u16string> m_computed; // m_labels as Compute made them
    std::uint64_t m_revision = 0;
    IKvTimeConverter* m_timeConverter = nullptr;
    IKvTimeSettings* m_timeSettings = nullptr;
    KvTrend* m_valueFormatter = nullptr;
    KvDataset* m_numberFormatSource = nullptr;
};

// Value and time axes differ in how they compute their texts.
template <> void KvAxisLabels<double>::Compute();
template <> void KvAxisLabels<__int64>::Compute();
template <> std::u16string KvAxisLabels<double>::ValueText(double x) const;
template <> std::u16string KvAxisLabels<__int64>::AbsoluteTime(__int64 v) const;

extern template class KvAxisLabels<double>;
extern template class KvAxisLabels<__int64>;
