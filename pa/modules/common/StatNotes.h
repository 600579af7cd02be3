#pragma once
// The counting steps a module's statistics keep as notes: a decoder hands
// its steps over in batches, and they are counted into the working tree,
// in order, when the tree is read (the statistics' Settle) and when the
// room is full. Each note keeps the tree's generation it was made in: a
// note of a tree the page has emptied since counts nothing.

#include <QtGlobal>

#include <memory>

namespace pa::modules::common {

template <class Step, int Room = 16384>
class StatNotes {
public:
    // Keeps the steps as notes of tree `generation`; when the room is full,
    // the notes kept are counted first with count(step).
    template <class Count> void add(const Step *steps, int n, quint32 generation, Count &&count)
    {
        if (!m_notes)
            m_notes.reset(new Note[Room]);
        for (int i = 0; i < n; ++i) {
            if (m_count == Room)
                countInto(generation, count);
            m_notes[m_count++] = Note{steps[i], generation};
        }
    }
    // Counts the notes of tree `generation` with count(step), in order, and
    // forgets every note.
    template <class Count> void countInto(quint32 generation, Count &&count)
    {
        const int n = m_count;
        m_count = 0;
        for (int i = 0; i < n; ++i)
            if (m_notes[i].generation == generation)
                count(m_notes[i].step);
    }
    void clear() { m_count = 0; }

private:
    struct Note {
        Step step;
        quint32 generation;
    };
    std::unique_ptr<Note[]> m_notes;
    int m_count = 0;
};

} // namespace pa::modules::common
