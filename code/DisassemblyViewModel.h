#pragma once

#include "code/CodeListing.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace korvane::code {

// The Disassembly view without a window: the listing it shows, its current line, scrolling, and
// the walk along branches. The current line follows the hex view's caret; Enter and a
// double-click send the hex caret to a word (Enter on a goto or call to its target, remembering
// where it came from), Back returns there.
class DisassemblyViewModel {
public:
    enum class Key { Up, Down, PageUp, PageDown, Home, End };

    // A fresh reading of the image (after an edit, a read, another device). The current line and
    // the way back stay where they still lie in the listing.
    void SetListing(CodeListing listing);
    const CodeListing& Listing() const { return listing_; }
    std::uint32_t LineCount() const { return static_cast<std::uint32_t>(listing_.Size()); }

    std::uint32_t Current() const { return current_; }
    // The hex view's caret is on this Code word.
    void FollowCaret(std::uint32_t word);
    void Move(Key key);

    // Each returns the word the hex caret goes to, or nothing when it stays.
    std::optional<std::uint32_t> Enter();
    std::optional<std::uint32_t> Activate(std::uint32_t line);  // a double-click
    std::optional<std::uint32_t> Back();
    bool CanGoBack() const { return !backStack_.empty(); }

    // Scrolling, in lines.
    void SetLinesThatFit(int lines);
    int LinesThatFit() const { return linesThatFit_; }
    std::uint32_t FirstLine() const { return firstLine_; }
    void ScrollTo(std::int64_t firstLine);
    // The last line that is painted: the visible ones plus one, never past the end.
    std::uint32_t LastPaintedLine() const;
    std::uint32_t LineAt(int y, int lineHeight) const;  // viewport pixels; clamped to the listing

    // The line as the view shows it (address, word, label, instruction) and as a screen reader
    // reads it.
    std::string LineText(std::uint32_t line) const;
    std::string SpokenText(std::uint32_t line) const;

private:
    void SetCurrent(std::uint32_t line);
    std::uint32_t MaxFirstLine() const;

    CodeListing listing_;
    std::uint32_t current_ = 0;
    std::uint32_t firstLine_ = 0;
    int linesThatFit_ = 1;
    std::vector<std::uint32_t> backStack_;
};

}  // namespace korvane::code
