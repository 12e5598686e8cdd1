#pragma once

#include "catalogue/MemoryTypes.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace korvane {

class CHexDoc;

// Undo and redo of the user's edits to an image, values and marks together. It keeps a copy
// of the image as the last step left it; each Record stores only the bytes that differ from
// that copy, so every kind of edit (typing, Fill, Copy locations, Remove marks, the
// configuration dialog) is recorded the same way. Changes that are not the user's (a board
// run's marks) are taken in with Absorb and never undone.
class EditHistory {
public:
    // A fresh history over the image as it is now; `saved` when it matches its file.
    void Reset(const CHexDoc& doc, bool saved);
    // The image changed without the user (a board run): the copy follows, no step. A change that
    // modified the image (a read) leaves no way back to the saved image but saving it again.
    void Absorb(const CHexDoc& doc, bool modifiedIt = false);
    // The user's edit since the last call as one step; a typed edit right after another typed
    // edit in the same memory joins its step. False when nothing changed.
    bool Record(const CHexDoc& doc, bool typed);

    bool CanUndo() const { return position_ > 0; }
    bool CanRedo() const { return position_ < steps_.size(); }
    // The memory the step touched first, for the window to show; nothing when there is no step.
    std::optional<MemoryType> Undo(CHexDoc& doc);
    std::optional<MemoryType> Redo(CHexDoc& doc);

    // The image was saved: this point of the history is the unmodified one.
    void MarkSaved() { saved_ = position_; }
    bool IsAtSaved() const { return saved_ == position_; }
    // The values are the saved image's: only steps that change marks lie between here and there.
    bool ValuesAtSaved() const;

private:
    struct Change {
        MemoryType memory;
        std::uint32_t first;
        std::vector<std::uint8_t> bytesBefore, bytesAfter;
        std::vector<CellMark> marksBefore, marksAfter;
    };
    struct Step {
        std::vector<Change> changes;
        bool typed;
        bool values = false;  // it changes values, not just marks
    };
    struct Copy {
        std::vector<std::uint8_t> bytes;
        std::vector<CellMark> marks;
    };
    static constexpr std::size_t kNotReachable = static_cast<std::size_t>(-1);
    static constexpr std::size_t kMaxSteps = 500;

    void Take(const CHexDoc& doc);
    bool Joins(const Step& step) const;
    void Apply(CHexDoc& doc, const Step& step, bool undo);

    std::array<Copy, 3> copy_;  // Data, Code, Special as the last step left them
    std::vector<Step> steps_;
    std::size_t position_ = 0;  // steps before it are done, from it on undone
    std::size_t saved_ = 0;
};

}  // namespace korvane
