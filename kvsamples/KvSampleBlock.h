// The records of a memory source, shared with its readers by reference count. A record a reader
// was given never changes: the source changes records only while it is their one holder,
// otherwise it first moves to a copy (Unshared). Adding records at the end changes none, so a
// shared block grows in place while its memory has room (Grown); readers keep the count they
// were given. Records hold a number (VT_R8) or no value (VT_EMPTY), so they copy and free as
// plain bytes.
#pragma once

#include "kvsamples/KvSampleTypes.h"
#include "platform/ole/CCmdTarget.h"
#include "platform/ole/CInterfacePart.h"
#include "plotvia/IKvSampleSource.h"

#include <cstddef>
#include <vector>

class KvSampleBlock final : public CCmdTarget {
public:
    // A new empty block with one reference, the caller's.
    KvSampleBlock();
    // This block when the caller holds its only reference; otherwise a new block holding a copy
    // of the records, which takes over the caller's reference (this one loses it). Throws
    // std::bad_alloc, leaving this block and the caller's reference as they were.
    KvSampleBlock* Unshared();
    // The block to add extra records at the end of: this one when the caller is its only holder
    // or its memory has room for them (the records held do not move), otherwise a new block with
    // a copy and room to grow, which takes over the caller's reference as Unshared does. Throws
    // std::bad_alloc, leaving everything as it was.
    KvSampleBlock* Grown(std::size_t extra);

    const KvSampleRecords& Records() const { return m_records; }
    // For the one holder only (see Unshared).
    KvSampleRecords& Records() { return m_records; }

    // The interface readers hold, without an added reference.
    IKvSampleBlock* Interface() { return &m_xBlock; }

private:
    class XBlock : public CInterfacePart<KvSampleBlock, IKvSampleBlock> {
    public:
        using CInterfacePart::CInterfacePart;
        HRESULT GetRecords(const tagSampleStruct** ppRecords, LONG* pCount) override;
    } m_xBlock{this};

    KvSampleRecords m_records;
};
