// The delay lines of the reverberation and delay effects: a word array, a
// circular index that cycles 0 ... last, and the rule for an index that a
// settings change left outside the words it may address (it starts over).
// Each effect opens its lines once per call and stores the indices back.
#pragma once

#include <cstdint>

namespace qor_effects {

template <typename Word>
struct DelayLine {
    Word *words;
    int32_t last;  // the index returns to 0 after this one
    int32_t at;

    int32_t read() const { return words[at]; }
    // 16-bit lines keep the value's low 16 bits.
    void write(int32_t v) { words[at] = static_cast<Word>(v); }
    void step() { at = at >= last ? 0 : at + 1; }
};

// room: how many words the index may address; last: the last index of the
// cycle (at most room - 1).
template <typename Word, typename Index>
inline DelayLine<Word> open_line(Word *words, int32_t room, int32_t last, Index stored)
{
    const int32_t at = (stored < 0 || stored >= room) ? 0 : static_cast<int32_t>(stored);
    return DelayLine<Word>{words, last, at};
}

// The last index for a line driven by a setting v, kept inside its words.
inline int32_t line_last(int32_t v, int32_t words) { return v < 0 ? 0 : (v >= words ? words - 1 : v); }

}  // namespace qor_effects
