/*
 * Records the user's edits as steps by diffing each of the three memories against a snapshot
 * (copy_) of the image as it stood after the last step, and replays those steps for undo and redo.
 * Record relies on that snapshot being current, so Reset and Absorb retake it and Apply rewrites
 * the cells it restores. Steps before position_ are done. saved_ is the position that matches the
 * file, or kNotReachable once that state can no longer be reached. Typed edits that follow each
 * other closely in one memory fold into a single step.
 */
#include "editor/EditHistory.h"

#include "image/HexDoc.h"

#include <algorithm>

namespace korvane {
namespace {

// The order of copy_'s entries: copy_[i] mirrors doc.Memory(kSlots[i]).
constexpr MemoryType kSlots[] = {MemoryType::Data, MemoryType::Code, MemoryType::Special};

// Cells this close to the last typed ones continue the same typing.
constexpr std::int64_t kTypingReach = 2;

// Both ends are included, so Slice(v, 2, 4) yields three elements; callers must keep last below
// the size.
template <typename T>
std::vector<T> Slice(const std::vector<T>& from, std::uint32_t first, std::uint32_t last) {
    return {from.begin() + first, from.begin() + last + 1};
}

template <typename T>
void Put(std::vector<T>& to, std::uint32_t first, const std::vector<T>& values) {
    std::copy(values.begin(), values.end(), to.begin() + first);
}

// Writes values[i] only where the cell still equals from[i], the state the step left it in; a cell
// changed later keeps its newer value.
template <typename T>
void RestoreWhereUnchanged(std::vector<T>& to, std::uint32_t first, const std::vector<T>& from,
                           const std::vector<T>& values) {
    for (std::size_t i = 0; i < values.size(); ++i)
        if (to[first + i] == from[i]) to[first + i] = values[i];
}

}  // namespace

void EditHistory::Take(const CHexDoc& doc) {
    for (std::size_t i = 0; i < copy_.size(); ++i) {
        const ImageMemory& memory = doc.Memory(kSlots[i]);
        copy_[i] = {memory.bytes, memory.marks};
    }
}

void EditHistory::Reset(const CHexDoc& doc, bool saved) {
    steps_.clear();
    position_ = 0;
    // An image that differs from its file has no saved point in this history.
    saved_ = saved ? 0 : kNotReachable;
    Take(doc);
}

void EditHistory::Absorb(const CHexDoc& doc, bool modifiedIt) {
    Take(doc);
    if (modifiedIt) saved_ = kNotReachable;
}

bool EditHistory::Joins(const Step& step) const {
    return step.typed && step.changes.size() == 1 && position_ == steps_.size() && saved_ != position_;
}

bool EditHistory::Record(const CHexDoc& doc, bool typed) {
    Step step{{}, typed};
    for (std::size_t i = 0; i < copy_.size(); ++i) {
        const ImageMemory& now = doc.Memory(kSlots[i]);
        const Copy& before = copy_[i];
        // Only a new layout changes sizes, and it starts a fresh history.
        if (now.bytes.size() != before.bytes.size()) {
            Reset(doc, false);
            return false;
        }
        // Each memory gives at most one change, spanning its first to its last differing cell.
        // Untouched cells between them are stored too, with equal before and after values.
        std::int64_t first = -1;
        std::int64_t last = -1;
        for (std::size_t b = 0; b < now.bytes.size(); ++b) {
            if (now.bytes[b] == before.bytes[b] && now.marks[b] == before.marks[b]) continue;
            if (first < 0) first = static_cast<std::int64_t>(b);
            last = static_cast<std::int64_t>(b);
        }
        if (first < 0) continue;
        const auto f = static_cast<std::uint32_t>(first);
        const auto l = static_cast<std::uint32_t>(last);
        step.changes.push_back({kSlots[i], f, Slice(before.bytes, f, l), Slice(now.bytes, f, l),
                                Slice(before.marks, f, l), Slice(now.marks, f, l)});
    }
    if (step.changes.empty()) return false;
    step.values = std::any_of(step.changes.begin(), step.changes.end(),
                              [](const Change& c) { return c.bytesBefore != c.bytesAfter; });

    steps_.resize(position_);  // a new edit drops what was undone
    // A saved point among the dropped redo steps can no longer be reached.
    if (saved_ != kNotReachable && saved_ > position_) saved_ = kNotReachable;

    Change* joined = nullptr;
    if (typed && step.changes.size() == 1 && !steps_.empty() && Joins(steps_.back())) {
        Change& previous = steps_.back().changes.front();
        const Change& added = step.changes.front();
        // These are the last cells covered, inclusive. With the previous change at 10..11
        // (prevLast 11), a new edit at 13 joins (13 <= 11 + 2), while one at 14 starts a new step.
        const std::int64_t prevLast = previous.first + static_cast<std::int64_t>(previous.bytesAfter.size()) - 1;
        const std::int64_t addedLast = added.first + static_cast<std::int64_t>(added.bytesAfter.size()) - 1;
        if (previous.memory == added.memory && added.first <= prevLast + kTypingReach &&
            addedLast + kTypingReach >= previous.first)
            joined = &previous;
    }
    if (joined) {
        // One change over both ranges: the older values where the earlier typing had them.
        const std::size_t slot = static_cast<std::size_t>(std::find(std::begin(kSlots), std::end(kSlots), joined->memory) -
                                                          std::begin(kSlots));
        // copy_ still holds the image from before this edit, so its slices give the before-values
        // for cells that only the new edit touched.
        const Copy& before = copy_[slot];
        const ImageMemory& now = doc.Memory(joined->memory);
        const Change& added = step.changes.front();
        const std::uint32_t first = std::min(joined->first, added.first);
        // The union of both ranges. Joined 10..11 and added 13..13 give first 10 and last max(12,
        // 14) - 1 = 13; cell 12, touched by neither, gets equal before and after values.
        const std::uint32_t last =
            std::max(joined->first + static_cast<std::uint32_t>(joined->bytesAfter.size()),
                     added.first + static_cast<std::uint32_t>(added.bytesAfter.size())) - 1;
        Change merged{joined->memory, first, Slice(before.bytes, first, last), Slice(now.bytes, first, last),
                      Slice(before.marks, first, last), Slice(now.marks, first, last)};
        // Overwrites the earlier change's cells with their values from before the first typing, so
        // undoing the merged step goes all the way back.
        Put(merged.bytesBefore, joined->first - first, joined->bytesBefore);
        Put(merged.marksBefore, joined->first - first, joined->marksBefore);
        steps_.back().values = merged.bytesBefore != merged.bytesAfter;
        *joined = std::move(merged);
    } else {
        steps_.push_back(std::move(step));
        ++position_;
        // Past kMaxSteps the oldest step is dropped. position_ and saved_ shift down by one, and a
        // saved point at index 0 is lost with it.
        if (steps_.size() > kMaxSteps) {
            steps_.erase(steps_.begin());
            --position_;
            saved_ = saved_ == 0 || saved_ == kNotReachable ? kNotReachable : saved_ - 1;
        }
    }
    // The snapshot must follow the image on both paths, or the next Record would report this edit
    // again.
    Take(doc);
    return true;
}

void EditHistory::Apply(CHexDoc& doc, const Step& step, bool undo) {
    for (const Change& change : step.changes) {
        const auto slot = static_cast<std::size_t>(std::find(std::begin(kSlots), std::end(kSlots), change.memory) -
                                                   std::begin(kSlots));
        ImageMemory& memory = doc.Memory(change.memory);
        const auto& bytes = undo ? change.bytesBefore : change.bytesAfter;
        const auto& marks = undo ? change.marksBefore : change.marksAfter;
        // A change that no longer fits the memory is skipped.
        if (change.first + bytes.size() > memory.bytes.size()) continue;
        // A cell changed since the step (a board run's mark) keeps the newer state.
        RestoreWhereUnchanged(memory.bytes, change.first, undo ? change.bytesAfter : change.bytesBefore, bytes);
        RestoreWhereUnchanged(memory.marks, change.first, undo ? change.marksAfter : change.marksBefore, marks);
        const auto last = static_cast<std::uint32_t>(change.first + bytes.size() - 1);
        // The snapshot takes the cells as they end up, so the next Record does not take the undo
        // or redo for a new edit.
        Put(copy_[slot].bytes, change.first, Slice(memory.bytes, change.first, last));
        Put(copy_[slot].marks, change.first, Slice(memory.marks, change.first, last));
    }
}

bool EditHistory::ValuesAtSaved() const {
    if (saved_ == kNotReachable) return false;
    // Covers the steps between saved_ and position_ in either direction; when the two are equal
    // the range is empty and the result is true.
    const auto from = steps_.begin() + static_cast<std::ptrdiff_t>(std::min(saved_, position_));
    const auto to = steps_.begin() + static_cast<std::ptrdiff_t>(std::max(saved_, position_));
    return std::none_of(from, to, [](const Step& step) { return step.values; });
}

std::optional<MemoryType> EditHistory::Undo(CHexDoc& doc) {
    if (!CanUndo()) return std::nullopt;
    --position_;
    // Decrement before Apply, so that steps_[position_] is the step being undone; Redo applies
    // first and increments after. changes is never empty, since Record stores no empty step.
    Apply(doc, steps_[position_], true);
    return steps_[position_].changes.front().memory;
}

std::optional<MemoryType> EditHistory::Redo(CHexDoc& doc) {
    if (!CanRedo()) return std::nullopt;
    Apply(doc, steps_[position_], false);
    return steps_[position_++].changes.front().memory;
}

}  // namespace korvane
