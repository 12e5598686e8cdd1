/*
 * Holds the Disassembly view's state: the listing, the current line, the first visible line, how
 * many lines fit, and a stack of lines to return to. Every move of the current line goes through
 * SetCurrent, which clamps the line and scrolls only as far as needed. Scrolling goes through
 * ScrollTo, bounded by MaxFirstLine. SetListing and SetLinesThatFit clamp the stored state again
 * whenever the listing or the viewport changes. LineText and SpokenText format one line for
 * painting and for a screen reader.
 */
#include "code/DisassemblyViewModel.h"

#include <algorithm>
#include <utility>

namespace korvane::code {
namespace {

// Wide enough for "interrupt_vector:" and a blank.
constexpr std::size_t kLabelColumn = 18;

}  // namespace

void DisassemblyViewModel::SetListing(CodeListing listing) {
    listing_ = std::move(listing);
    const std::uint32_t count = LineCount();
    // Drops return points that no longer exist in the new listing, so Back never lands past its
    // end.
    std::erase_if(backStack_, [count](std::uint32_t line) { return line >= count; });
    // For an empty listing count - 1 would wrap around, so the current line resets to 0 instead.
    current_ = count == 0 ? 0 : std::min(current_, count - 1);
    firstLine_ = std::min(firstLine_, MaxFirstLine());
}

void DisassemblyViewModel::SetCurrent(std::uint32_t line) {
    if (LineCount() == 0) return;
    current_ = std::min(line, LineCount() - 1);
    // Keep it in sight: scroll as little as needed.
    if (current_ < firstLine_) ScrollTo(current_);
    else if (current_ >= firstLine_ + static_cast<std::uint32_t>(linesThatFit_))
        ScrollTo(std::int64_t{current_} - linesThatFit_ + 1);
}

void DisassemblyViewModel::FollowCaret(std::uint32_t word) {
    if (word < LineCount()) SetCurrent(word);
}

void DisassemblyViewModel::Move(Key key) {
    if (LineCount() == 0) return;
    // A page is one line less than fits, so one line of context stays on screen; 20 fitting lines
    // give a page of 19. The floor of 1 keeps a one-line view moving.
    const std::int64_t page = std::max(linesThatFit_ - 1, 1);
    std::int64_t line = current_;
    switch (key) {
    case Key::Up: line -= 1; break;
    case Key::Down: line += 1; break;
    case Key::PageUp: line -= page; break;
    case Key::PageDown: line += page; break;
    case Key::Home: line = 0; break;
    case Key::End: line = LineCount() - 1; break;
    }
    SetCurrent(static_cast<std::uint32_t>(std::clamp<std::int64_t>(line, 0, LineCount() - 1)));
}

std::optional<std::uint32_t> DisassemblyViewModel::Enter() {
    if (LineCount() == 0) return std::nullopt;
    // Only a line with a branch target pushes a return point; on any other line the current line
    // is returned unchanged, so the hex caret is still sent there.
    if (const std::optional<std::uint32_t> target = listing_.BranchTarget(current_)) {
        backStack_.push_back(current_);
        SetCurrent(*target);
    }
    return current_;
}

std::optional<std::uint32_t> DisassemblyViewModel::Activate(std::uint32_t line) {
    if (line >= LineCount()) return std::nullopt;
    SetCurrent(line);
    return current_;
}

std::optional<std::uint32_t> DisassemblyViewModel::Back() {
    if (backStack_.empty()) return std::nullopt;
    // The stored line is used before it is popped, because back() refers to the element being
    // removed.
    SetCurrent(backStack_.back());
    backStack_.pop_back();
    return current_;
}

void DisassemblyViewModel::SetLinesThatFit(int lines) {
    // Never below 1, so the page size and the scroll bounds keep a meaningful value.
    linesThatFit_ = std::max(lines, 1);
    firstLine_ = std::min(firstLine_, MaxFirstLine());
}

std::uint32_t DisassemblyViewModel::MaxFirstLine() const {
    // With 100 lines and 20 fitting this gives 80; a listing shorter than the view gives 0.
    const std::int64_t last = std::int64_t{LineCount()} - linesThatFit_;
    return static_cast<std::uint32_t>(std::max<std::int64_t>(last, 0));
}

void DisassemblyViewModel::ScrollTo(std::int64_t firstLine) {
    firstLine_ = static_cast<std::uint32_t>(std::clamp<std::int64_t>(firstLine, 0, MaxFirstLine()));
}

std::uint32_t DisassemblyViewModel::LastPaintedLine() const {
    if (LineCount() == 0) return 0;
    // One line past the visible ones, so a partly shown bottom line still paints; firstLine 80
    // with 20 fitting in 100 lines gives min(100, 99) = 99.
    return std::min<std::uint32_t>(firstLine_ + static_cast<std::uint32_t>(linesThatFit_), LineCount() - 1);
}

std::uint32_t DisassemblyViewModel::LineAt(int y, int lineHeight) const {
    // A negative y counts as the top row; y 45 with 15-pixel lines gives firstLine + 3.
    const std::int64_t line = std::int64_t{firstLine_} + std::max(y, 0) / std::max(lineHeight, 1);
    return static_cast<std::uint32_t>(std::clamp<std::int64_t>(line, 0, std::max<std::int64_t>(LineCount() - 1, 0)));
}

std::string DisassemblyViewModel::LineText(std::uint32_t line) const {
    std::string label = listing_.LabelAt(line);
    if (!label.empty()) label += ':';
    // Pads the label to 18 columns so instructions line up; a longer label instead gets one blank
    // after it, and no label gives 18 blanks.
    label.resize(std::max(label.size() + 1, kLabelColumn), ' ');
    std::string text = listing_.AddressText(line) + "  " + listing_.WordText(line) + "  " + label +
                       listing_.InstructionTextAt(line);
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

std::string DisassemblyViewModel::SpokenText(std::uint32_t line) const {
    if (line >= LineCount()) return {};
    std::string text = listing_.AddressText(line) + ": ";
    // A word the image does not define is read as its address and "empty" only.
    if (!listing_.Line(line).defined) return text + "empty";
    if (const std::string label = listing_.LabelAt(line); !label.empty()) text += label + ", ";
    text += listing_.WordText(line) + ", " + listing_.InstructionTextAt(line);
    if (listing_.Line(line).mismatch) text += ", mismatch";
    return text;
}

}  // namespace korvane::code
