/*
 * Keeps a growing list of named in-memory sources and feeds batches of samples into them. Callers
 * address a tag by its index, which stays valid because tags are only ever added at the end. A
 * batch passes through the filter, if one is set, on its way to the source.
 */
#include "sources/KvTagSources.h"

#include "kvsamples/KvMemorySampleSource.h"
#include "platform/sys/WideText.h"

#include <algorithm>

// Gives back the reference each source has had since Add created it.
KvTagSources::~KvTagSources() {
    for (Tag& tag : m_tags)
        tag.source->ExternalRelease();
}

IKvSampleSource* KvTagSources::Source(std::size_t tag) const {
    return m_tags[tag].source->SampleSource();
}

std::size_t KvTagSources::Find(const std::string& name) const {
    for (std::size_t i = 0; i < m_tags.size(); ++i)
        if (m_tags[i].name == name)
            return i;
    return npos;
}

// Does not look for the name first: Find returns the first match, so a second tag of the same name
// could be reached by index only.
std::size_t KvTagSources::Add(const std::string& name, const std::string& unit) {
    auto* source = new KvMemorySampleSource;
    source->SetUnit(WideFromUtf8(unit));
    m_tags.push_back(Tag{name, unit, source});
    return m_tags.size() - 1;
}

void KvTagSources::Append(std::size_t tag, const KvSampleRecords& records) {
    if (records.empty())
        return;
    KvSampleRecords filtered;
    if (m_filter) {
        filtered = records;
        m_filter(tag, m_tags[tag].source->Records(), filtered);
    }
    // The filter worked on a copy, since the caller's records are const. It may have added or
    // removed records, so the size is taken from here on.
    const KvSampleRecords& batch = m_filter ? filtered : records;
    m_tags[tag].source->AppendRecords(batch.size(),
                                      [&](tagSampleStruct* out, std::size_t first, std::size_t n) {
                                          std::copy_n(batch.data() + first, n, out);
                                          return true;
                                      });
}

void KvTagSources::BreakAll(LONGLONG time) {
    for (Tag& tag : m_tags) {
        const KvSampleRecords& held = tag.source->Records();
        // An empty tag has no line to break, and one that already ends in a break gets no second
        // one, however often this is called.
        if (held.empty() || held.back().isValid == VARIANT_FALSE)
            continue;
        // A time before the last sample is moved up to it, so the break still comes last.
        tag.source->Append(KvSample{std::max(time, held.back().time), 0.0, KV_QUALITY_BAD, false});
    }
}

std::vector<KvTagSamples> KvTagSources::Snapshot() const {
    std::vector<KvTagSamples> tags;
    for (const Tag& t : m_tags) {
        KvTagSamples tag;
        tag.name = t.name;
        tag.unit = t.unit;
        tag.records = t.source->Records();
        tag.minValue = t.source->MinValue();
        tag.maxValue = t.source->MaxValue();
        tags.push_back(std::move(tag));
    }
    return tags;
}
