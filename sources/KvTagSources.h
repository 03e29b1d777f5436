// The tags of a live feed, each an in-memory sample source that trends take and follow (the
// source tells them of every sample added), added as they first appear. Samples of one tag come
// in time order; a late one is merged where it belongs.
#pragma once

#include "kvsamples/KvSampleTypes.h"
#include "plotvia/IKvSampleSource.h"

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

class KvMemorySampleSource;

class KvTagSources {
public:
    static constexpr std::size_t npos = static_cast<std::size_t>(-1);

    KvTagSources() = default;
    ~KvTagSources();
    KvTagSources(const KvTagSources&) = delete;
    KvTagSources& operator=(const KvTagSources&) = delete;

    std::size_t Count() const { return m_tags.size(); }
    const std::string& Name(std::size_t tag) const { return m_tags[tag].name; }
    const std::string& Unit(std::size_t tag) const { return m_tags[tag].unit; }
    // The tag's source, without an added reference (it lives as long as this).
    IKvSampleSource* Source(std::size_t tag) const;
    KvMemorySampleSource& Memory(std::size_t tag) const { return *m_tags[tag].source; }
    // The tag of that name, or npos.
    std::size_t Find(const std::string& name) const;
    // A new tag without samples; its index.
    std::size_t Add(const std::string& name, const std::string& unit);

    // Adds the records to the tag's source in one step (readers hear of them once), after the
    // filter (if any) has seen them.
    void Append(std::size_t tag, const KvSampleRecords& records);
    // Told of every batch before it joins a tag (the tag, the records it holds, the batch), to
    // change the batch: a host that breaks lines at outages puts its breaks in.
    using AppendFilter =
        std::function<void(std::size_t tag, const KvSampleRecords& held, KvSampleRecords& batch)>;
    void SetAppendFilter(AppendFilter filter) { m_filter = std::move(filter); }
    // Every tag whose last sample has a value gets one without a value at time: its line breaks
    // there (the feed could not hear from the data, say).
    void BreakAll(LONGLONG time);
    // A copy of every tag's samples, for a chart laid out again.
    std::vector<KvTagSamples> Snapshot() const;

private:
    struct Tag {
        std::string name;
        std::string unit;
        KvMemorySampleSource* source = nullptr; // one reference, this object's
    };
    std::vector<Tag> m_tags;
    AppendFilter m_filter;
};
