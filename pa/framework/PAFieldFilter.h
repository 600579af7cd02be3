#pragma once
// Row filters as typed conditions over the fields of a module's rows.
//
// A module names the fields of its rows (the status or line, an address, an
// identifier, a length, an error code ...) and reads them from a row into a
// PARowFields: from a compact row's field word and bytes in a few steps, from
// a row of plain cells (a capture file's rows) by reading the cells. Its
// filter blob, stored as it always was, is compiled into a list of
// conditions; the one evaluator below judges a row from its fields, in steps
// bounded by the number of conditions (never by the number of rows), and makes
// no cell.
//
// A condition is a test of one field (equal under a mask, within a range,
// one of a set of values) or of the row's bytes (there are at least n, they
// begin with a pattern, one of them is in a set), inverted by its negation,
// and applied only to rows that have the fields it names and pass its guard.
// What the test's answer does is the condition's: usually a match hides the
// row and a miss leaves it to the next condition; a condition may also show
// the row at once. The conditions are asked in order; a row nothing hid or
// showed is shown.

#include "pa/framework/PAReportRecord.h"
#include "pa/framework/ProtocolBases.h"

#include <QByteArray>
#include <QtGlobal>

#include <bitset>
#include <memory>
#include <vector>

struct PARowFields {
    static constexpr int MaxFields = 16;
    qint64 value[MaxFields];        // valid where `present` says so
    quint32 present = 0;            // bit i: field i has a value in this row
    const quint8 *bytes = nullptr;  // the row's byte run (its data bytes)
    int byteCount = 0;
    qint64 row = 0;                 // the row's index in its store

    bool Has(int f) const { return f >= 0 && f < MaxFields && ((present >> f) & 1); }
    void Set(int f, qint64 v)
    {
        value[f] = v;
        present |= 1u << f;
    }
};

struct PAFieldCondition {
    enum Test : quint8 {
        Equal,          // (field & mask) == low
        Range,          // low <= field <= high
        OneOf,          // field is in the set (values 0 .. 255)
        BytesAtLeast,   // there are low > 0 bytes or more
        BytesBeginWith, // the bytes begin with the pattern (an empty pattern never matches)
        AnyByteOf,      // one of the bytes is in the set
    };
    enum Action : quint8 { Next, Hide, Show };
    Test test = Equal;
    int field = -1;
    bool negate = false;   // the test's answer inverted
    Action onMatch = Hide;
    Action onMiss = Next;
    qint64 mask = -1;
    qint64 low = 0, high = 0;
    std::vector<quint8> pattern;
    std::bitset<256> set;
    // The condition applies only to rows that have every field of `needs` and
    // whose guard field (under its mask) equals, or with guardNot differs
    // from, the guard value (guardField -1: no guard).
    quint32 needs = 0;
    int guardField = -1;
    qint64 guardMask = -1;
    qint64 guardValue = 0;
    bool guardNot = false;

    bool Applies(const PARowFields &f) const
    {
        if ((f.present & needs) != needs)
            return false;
        if (guardField < 0)
            return true;
        return f.Has(guardField) && (((f.value[guardField] & guardMask) == guardValue) != guardNot);
    }
    bool Matches(const PARowFields &f) const
    {
        switch (test) {
        case Equal:
            return f.Has(field) && (f.value[field] & mask) == low;
        case Range:
            return f.Has(field) && f.value[field] >= low && f.value[field] <= high;
        case OneOf:
            return f.Has(field) && f.value[field] >= 0 && f.value[field] < 256 && set.test(size_t(f.value[field]));
        default:
            return MatchesBytes(f);
        }
    }
    bool MatchesBytes(const PARowFields &f) const;
    Action Judge(const PARowFields &f) const
    {
        if (!Applies(f))
            return Next;
        return Matches(f) != negate ? onMatch : onMiss;
    }

    // The usual forms.
    static PAFieldCondition Equals(int field, qint64 value, bool negate = false, qint64 mask = -1);
    static PAFieldCondition InRange(int field, qint64 low, qint64 high, bool negate = false);
    static PAFieldCondition BytesBegin(const std::vector<quint8> &pattern, bool negate = false);
    static PAFieldCondition ValueOf(int field, const std::bitset<256> &values);
    static PAFieldCondition AnyByte(const std::bitset<256> &values, bool negate = false);
    static PAFieldCondition AtLeastBytes(int n);
    PAFieldCondition &Then(Action match, Action miss)
    {
        onMatch = match;
        onMiss = miss;
        return *this;
    }
    PAFieldCondition &Needs(int field)
    {
        needs |= 1u << field;
        return *this;
    }
    PAFieldCondition &When(int field, qint64 value, bool differs = false, qint64 mask = -1)
    {
        guardField = field;
        guardValue = value;
        guardNot = differs;
        guardMask = mask;
        return *this;
    }
};

class PAFieldFilter {
public:
    void Clear() { m_conditions.clear(); }
    void Add(const PAFieldCondition &c) { m_conditions.push_back(c); }
    bool Empty() const { return m_conditions.empty(); }
    // Whether every condition tests only fields of `fields` (bit i: field
    // i): no byte test, no field, need or guard outside them.
    bool ReadsOnly(quint32 fields) const;
    int Count() const { return int(m_conditions.size()); }
    // Whether the row is shown: the first condition that hides or shows it decides.
    bool Accepts(const PARowFields &f) const
    {
        for (const PAFieldCondition &c : m_conditions) {
            switch (c.Judge(f)) {
            case PAFieldCondition::Hide: return false;
            case PAFieldCondition::Show: return true;
            case PAFieldCondition::Next: break;
            }
        }
        return true;
    }

private:
    std::vector<PAFieldCondition> m_conditions;
};

// The filter object of a module whose filter is a field filter: it compiles
// its blob into conditions whenever the blob changed (the widgets write the
// blob in place) and judges rows through the module's field reader.
class cFieldFilterBase : public cProtocolFilter {
public:
    cFieldFilterBase(PAModuleCtx *ctx, quint8 *blob, int length);

    // A null blob clears the filter; a stored one is taken when its length is the filter's.
    bool LoadFilter(const void *stored, int available) override;
    quint8 RowPredicate(qint64 row, int table) override;
    // The conditions compiled once for all the rows.
    void RowPredicates(qint64 first, qint64 count, int table, quint8 *out) override;
    bool FilterApplied() override;

    // Reads row `row` of `store` into `out`; false for a row the filter does
    // not judge (it is shown). `scratch` holds bytes a plain row's cell gave.
    virtual bool ReadFields(const PARowStore &store, qint64 row, PARowFields &out, QByteArray &scratch) const = 0;
    // The blob's conditions (the blob's enabled byte is checked by the base).
    virtual void Compile(PAFieldFilter &out) const = 0;
    // The store the rows are read from (the decoder's row store).
    virtual PARowStore *FilterStore() const;
    // A module whose compact rows carry what the filter reads in their field
    // word names those fields (bit i: field i) ...
    virtual quint32 WordFields() const { return 0; }
    // ... and says of a compact row whether ReadFields takes them from its
    // layout and field word alone (and judges it as it would judge any row of
    // the same layout and word). A batch of rows then judges each layout and
    // word once, when the conditions read no other field.
    virtual bool FieldsFromWord(const PAReportRecord &) const { return false; }

    // The conditions of the blob as it is now.
    const PAFieldFilter &Compiled();

private:
    int m_length;
    std::unique_ptr<quint8[]> m_compiledBlob;   // the blob the conditions were compiled from
    PAFieldFilter m_compiled;
    quint64 m_conditionsId = 0;   // the compilation's number (0: none yet)
};
