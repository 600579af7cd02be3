/*
 * Judges rows by a list of typed conditions compiled from a filter blob. Compiled() compares the
 * blob with the copy it last compiled and rebuilds the conditions when they differ; both the
 * one-row and the batch predicate go through it, read a row's fields with the module's ReadFields
 * and ask PAFieldFilter::Accepts. The batch form can also remember verdicts by layout and field
 * word, which holds only while the conditions read nothing else. In doubt a row is shown: a
 * disabled filter, an absent store, an index outside the store and an unreadable row each give 1.
 */
#include "pa/framework/PAFieldFilter.h"

#include "pa/framework/ProtocolRegistry.h"
#include "pa/framework/cPAFWData.h"

#include <atomic>
#include <cstring>

// Judge applies the negation afterwards, so a test that cannot match, such as an empty pattern,
// counts as matched once negated.
bool PAFieldCondition::MatchesBytes(const PARowFields &f) const
{
    switch (test) {
    case BytesAtLeast:
        return low > 0 && f.byteCount >= low;
    case BytesBeginWith: {
        const int n = int(pattern.size());
        // The length is compared first, so memcmp does not read past a short row or touch the null
        // pointer of a row without bytes.
        return n > 0 && n <= f.byteCount && std::memcmp(f.bytes, pattern.data(), size_t(n)) == 0;
    }
    case AnyByteOf:
        for (int i = 0; i < f.byteCount; ++i) {
            if (set.test(f.bytes[i]))
                return true;
        }
        return false;
    default:
        return false;
    }
}

// The mask is applied to the field but not to the value: with mask 0xF0 a value of 0x12 can never
// match, while 0x10 matches a field of 0x12.
PAFieldCondition PAFieldCondition::Equals(int field, qint64 value, bool negate, qint64 mask)
{
    PAFieldCondition c;
    c.test = Equal;
    c.field = field;
    c.low = value;
    c.mask = mask;
    c.negate = negate;
    return c;
}

PAFieldCondition PAFieldCondition::InRange(int field, qint64 low, qint64 high, bool negate)
{
    PAFieldCondition c;
    c.test = Range;
    c.field = field;
    c.low = low;
    c.high = high;
    c.negate = negate;
    return c;
}

PAFieldCondition PAFieldCondition::BytesBegin(const std::vector<quint8> &pattern, bool negate)
{
    PAFieldCondition c;
    c.test = BytesBeginWith;
    c.pattern = pattern;
    c.negate = negate;
    return c;
}

PAFieldCondition PAFieldCondition::ValueOf(int field, const std::bitset<256> &values)
{
    PAFieldCondition c;
    c.test = OneOf;
    c.field = field;
    c.set = values;
    return c;
}

PAFieldCondition PAFieldCondition::AnyByte(const std::bitset<256> &values, bool negate)
{
    PAFieldCondition c;
    c.test = AnyByteOf;
    c.set = values;
    c.negate = negate;
    return c;
}

PAFieldCondition PAFieldCondition::AtLeastBytes(int n)
{
    PAFieldCondition c;
    c.test = BytesAtLeast;
    c.low = n;
    return c;
}

bool PAFieldFilter::ReadsOnly(quint32 fields) const
{
    const auto in = [fields](int f) { return f >= 0 && f < PARowFields::MaxFields && ((fields >> f) & 1); };
    for (const PAFieldCondition &c : m_conditions) {
        // Relies on the order of the Test enum: everything from BytesAtLeast on reads bytes, so a
        // new field test must be declared before it.
        if (c.test >= PAFieldCondition::BytesAtLeast || !in(c.field) || (c.needs & ~fields) != 0)
            return false;
        if (c.guardField >= 0 && !in(c.guardField))
            return false;
    }
    return true;
}

// ---- the filter object of a field filter ------------------------------------------------

cFieldFilterBase::cFieldFilterBase(PAModuleCtx *ctx, quint8 *blob, int length)
    : cProtocolFilter(ctx, blob), m_length(length), m_compiledBlob(new quint8[size_t(length)])
{
    ClearFilter(length);
    // Never equal to a blob (its length field differs): the first use compiles.
    std::memset(m_compiledBlob.get(), 0xFF, size_t(length));
}

PARowStore *cFieldFilterBase::FilterStore() const
{
    return (m_ctx && m_ctx->decoder) ? m_ctx->decoder->RowStore() : nullptr;
}

const PAFieldFilter &cFieldFilterBase::Compiled()
{
    if (std::memcmp(m_compiledBlob.get(), m_blob, size_t(m_length)) != 0) {
        std::memcpy(m_compiledBlob.get(), m_blob, size_t(m_length));
        m_compiled.Clear();
        Compile(m_compiled);
        // A number no other compilation of any filter had.
        static std::atomic<quint64> s_compilations{0};
        // The memo of verdicts in RowPredicates is shared by all filters judged on a thread, so
        // the number must be unique across filters. The first is 1, which leaves 0 for a memo not
        // used yet.
        m_conditionsId = ++s_compilations;
    }
    return m_compiled;
}

bool cFieldFilterBase::LoadFilter(const void *stored, int available)
{
    if (!stored) {
        ClearFilter(m_length);
        return true;
    }
    return cProtocolFilter::LoadFilter(stored, available);
}

bool cFieldFilterBase::FilterApplied()
{
    Compiled();
    return true;
}

void cFieldFilterBase::RowPredicates(qint64 first, qint64 count, int, quint8 *out)
{
    if (count <= 0 || !out)
        return;
    const PARowStore *store = FilterStore();
    if (!IsEnabled() || !store) {
        std::memset(out, 1, size_t(qMax<qint64>(count, 0)));
        return;
    }
    const PAFieldFilter &filter = Compiled();
    const qint64 n = store->Count();
    QByteArray scratch;   // of this pass: passes may run on several threads
    const auto judge = [&](qint64 r) -> quint8 {
        PARowFields f;
        f.row = r;
        return (!ReadFields(*store, r, f, scratch) || filter.Accepts(f)) ? 1 : 0;
    };
    const quint32 wordFields = WordFields();
    if (!wordFields || !filter.ReadsOnly(wordFields)) {
        for (qint64 i = 0; i < count; ++i) {
            const qint64 r = first + i;
            out[i] = (r < 0 || r >= n) ? 1 : judge(r);
        }
        return;
    }
    // The verdicts of layouts and words, direct-mapped (a word whose slot
    // another holds is judged again). They hold for the conditions compiled
    // now, so they are kept from batch to batch of a pass (per thread).
    struct Verdict {
        quint64 word;
        quint16 layout;   // 0: the slot is free
        quint8 shown;
    };
    constexpr int kSlots = 512;
    thread_local struct Memo {
        quint64 conditions = 0;   // the compilation the verdicts are of
        Verdict slot[kSlots];
    } t_memo;
    Verdict *memo = t_memo.slot;
    // Verdicts of another compilation are dropped by freeing each slot.
    if (t_memo.conditions != m_conditionsId) {
        for (int k = 0; k < kSlots; ++k)
            memo[k].layout = 0;
        t_memo.conditions = m_conditionsId;
    }
    qint64 i = 0;
    // Rows before the first and past the last are shown.
    for (; i < count && first + i < 0; ++i)
        out[i] = 1;
    // The end of the rows that exist: first 100, count 50 and 120 rows in the store give 20, and
    // out[20] to out[49] are filled with 1 below.
    const qint64 end = qBound<qint64>(i, n - first, count);
    while (i < end) {
        // The rows of a run lie one after another: walked by pointer.
        qint64 run = 0;
        const PAReportRecord *row = store->Run(quint64(first + i), run);
        const qint64 stop = qMin(end, i + run);
        for (; i < stop; ++i, ++row) {
            const quint16 layout = row->cells.LayoutIndex();
            // Layout 0 marks a free slot in the memo, so such a row is judged directly and never
            // remembered.
            if (!layout) {
                out[i] = judge(first + i);
                continue;
            }
            const quint64 word = row->cells.Fields();
            const quint64 h = (word ^ (quint64(layout) << 48)) * 0x9E3779B97F4A7C15ull;
            // The top 9 bits of the product pick one of the 512 slots; the shift and kSlots must
            // change together. Different pairs can share a slot, hence the comparison of both
            // layout and word.
            Verdict &v = memo[h >> 55];
            if (v.layout == layout && v.word == word) {
                out[i] = v.shown;
                continue;
            }
            out[i] = judge(first + i);
            // Remembered only when the row's fields come from its layout and word alone; otherwise
            // another row with the same pair could deserve a different verdict.
            if (FieldsFromWord(*row))
                v = Verdict{word, layout, out[i]};
        }
    }
    for (; i < count; ++i)
        out[i] = 1;
}

// The single-row form of RowPredicates, with the same answers in the edge cases but without the
// memo.
quint8 cFieldFilterBase::RowPredicate(qint64 r, int)
{
    if (!IsEnabled())
        return 1;
    const PARowStore *store = FilterStore();
    if (!store || r < 0 || r >= store->Count())
        return 1;
    const PAFieldFilter &filter = Compiled();
    PARowFields f;
    f.row = r;
    QByteArray scratch;
    if (!ReadFields(*store, r, f, scratch))
        return 1;
    return filter.Accepts(f) ? 1 : 0;
}
