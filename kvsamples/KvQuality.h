// The quality a source writes next to each sample, read by the conventions historians use, and
// what it says of the sample: good, uncertain or bad.
//
// Conventions:
// - minus-one: -1 is good, every other number bad.
// - opc-da: the low byte QQSSSSLL of an OPC DA quality word; QQ 11 good (192..255), 01
//   uncertain (64..127), 00 bad (0..63); 10 is not used and read as bad. The high byte is the
//   vendor's and is ignored.
// - opc-ua: the severity in the top two bits of an OPC UA status code; 00 good (0, ...), 01
//   uncertain (0x40000000, ...), 10 bad (0x80000000, ...); 11 is not used and read as bad.
// - words: the texts Good, Uncertain and Bad in any case. They are read in every convention.
//
// How a sample record carries it: a good sample has quality -1 (the chart's mark of good
// quality) and is valid when it has a value; an uncertain sample keeps its raw quality (0x40
// when it came as a word) and is valid when it has a value, so it is drawn but can be counted
// apart (Of); a bad sample keeps its raw quality (0 when it came as a word) and is never valid.
// Treating uncertain samples as bad makes them invalid too.
#pragma once

#include "plotvia/KvSampleRecord.h"

#include <string>
#include <string_view>

class KvQuality {
public:
    enum class Convention {
        Automatic, // decided from the values by a Detector
        MinusOne,
        OpcDa,
        OpcUa,
        Words, // only words were seen; a number is read as minus-one
    };
    enum class Severity { Good, Uncertain, Bad };

    // The raw quality stored for an uncertain or bad sample that came as a word.
    static constexpr LONG kUncertainWord = 0x40;
    static constexpr LONG kBadWord = KV_QUALITY_BAD;

    // What a number says under a convention (Automatic and Words read it as minus-one).
    static Severity Classify(LONG raw, Convention convention);
    // "good", "uncertain" or "bad" in any case; false for any other text.
    static bool FromWord(std::string_view text, Severity& out);
    // A quality cell's number: a decimal integer from -2^31 to 2^32 - 1 (codes above 2^31 - 1,
    // such as OPC UA's bad ones, wrap to the negative numbers with the same bits), or 0x and up
    // to eight hex digits. False for anything else.
    static bool ParseNumber(std::string_view text, LONG& raw);

    // Marks a record as the severity asks (see above). hasValue: the record holds a number.
    static void Mark(tagSampleStruct& record, LONG raw, Severity severity, bool hasValue,
                     bool uncertainAsBad);
    // What a record says: good when valid with quality -1, uncertain when valid with another
    // quality, bad when not valid.
    static Severity Of(const tagSampleStruct& record) {
        if (record.isValid == 0)
            return Severity::Bad;
        return record.quality == KV_QUALITY_GOOD ? Severity::Good : Severity::Uncertain;
    }

    // "auto", "minus-one", "opc-da", "opc-ua", "words"; false for any other name.
    static bool FromName(std::string_view name, Convention& out);
    static const char* Name(Convention convention);
    // How a note names it, e.g. "OPC DA quality codes (192 good, 64 to 127 uncertain, 0 to 63
    // bad)".
    static std::string Describe(Convention convention);

    // Decides a column's convention from its values: -1 among them means minus-one; otherwise a
    // number beyond 16 bits means opc-ua; otherwise a good OPC DA code (low byte 192 or more)
    // means opc-da; otherwise (no value says more, e.g. only 0) minus-one. Words alone give
    // Words.
    class Detector {
    public:
        void Add(LONG raw) {
            const auto bits = static_cast<unsigned long>(static_cast<ULONG>(raw));
            m_minusOne |= raw == -1;
            m_wide |= bits > 0xFFFFu;
            m_daGood |= bits <= 0xFFFFu && (bits & 0xC0u) == 0xC0u;
            m_numbers = true;
        }
        void AddWord() { m_words = true; }
        void Merge(const Detector& other) {
            m_minusOne |= other.m_minusOne;
            m_wide |= other.m_wide;
            m_daGood |= other.m_daGood;
            m_numbers |= other.m_numbers;
            m_words |= other.m_words;
        }
        bool Empty() const { return !m_numbers && !m_words; }
        bool SawWords() const { return m_words; }
        bool SawNumbers() const { return m_numbers; }
        Convention Decide() const;

    private:
        bool m_minusOne = false;
        bool m_wide = false;
        bool m_daGood = false;
        bool m_numbers = false;
        bool m_words = false;
    };
};
