#pragma once
// The compile-time check each byte record's declaration makes of itself: its fields, listed in
// order as (offset, width), start at byte 0 and follow each other with no gap and no overlap,
// each offset being the previous offset plus its width, and the last one ends at the record's
// size. Reserved bytes and alignment padding are fields too, so that a field moved by a byte,
// or a width changed without its neighbours, stops the build. An inequality (this field ends
// somewhere before the size) would let an inner field slide unnoticed.
#include <cstddef>
#include <initializer_list>

namespace zorvan::win {

struct RecordField {
    std::size_t at;
    std::size_t width;
};

inline constexpr std::size_t kEveryFieldInPlace = static_cast<std::size_t>(-1);

// kEveryFieldInPlace when the fields tile the record; otherwise the place in the list (from 0)
// of the first field that does not start where the one before it ends, or the list's length
// when the last one does not end at the size. The compiler prints that number when the
// static_assert comparing it fails.
consteval std::size_t misplaced_field(std::initializer_list<RecordField> fields, std::size_t size) {
    std::size_t end = 0;
    std::size_t place = 0;
    for (const RecordField& field : fields) {
        if (field.at != end) return place;
        end = field.at + field.width;
        ++place;
    }
    return end == size ? kEveryFieldInPlace : place;
}

}  // namespace zorvan::win
