#pragma once

#include "image/FileResult.h"
#include "image/HexDoc.h"

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

// Recovery copies of unsaved images: while an image has changes its file does not hold, the
// window keeps a copy of it in a folder of the user's state, so that a kill, a crash or a power
// cut loses nothing. The copy is the image as a file of its own format (Intel HEX in the layout
// of its device; a binary image as its bytes) beside a small text file that says what it is.
// No window here: the window's keeper decides nothing itself.

// "Tovak/Korvane" in the user's state folder: "$XDG_STATE_HOME/Tovak/Korvane" (under
// ~/.local/state when XDG_STATE_HOME is unset or empty) on Linux, the local application data
// folder on Windows.
std::filesystem::path DefaultRecoveryFolder();
// This machine's name, as the copies' names and notes carry it ("localhost" when it has none).
std::string ThisHost();
// A name for one window's untitled image, different in every window that runs.
std::string NewWindowToken();

// What a copy is: the note beside it.
struct RecoveryInfo {
    std::string device;               // the image's device; empty for a binary image without one
    std::filesystem::path original;   // the image's file; empty for an untitled image
    std::string title;                // the untitled image's name ("Hex File1")
    std::string host;                 // the machine whose window wrote it
    std::int64_t savedAt = 0;         // seconds since the epoch
    std::string copyFile;             // the copy's file name in the folder
    std::uint64_t copySize = 0;       // its length and FNV-1a hash, to tell a whole copy
    std::uint64_t copyHash = 0;

    // What the question names: the file, or the untitled image's title.
    std::string Name() const { return original.empty() ? title : original.string(); }
};

std::string FormatRecoveryInfo(const RecoveryInfo& info);
// Nothing, with the reason, for a note that is not one of ours or is cut short.
std::optional<RecoveryInfo> ParseRecoveryInfo(std::string_view text, std::string& error);

// One copy per image: a hash of the path for an image with a file, the window's own token for
// an untitled one, so that two windows that run at once never share a copy.
std::string RecoveryKey(std::string_view host, const std::filesystem::path& original, std::string_view window);

// "Recover unsaved changes to NAME from DATE?", the date in local time.
std::string RecoveryQuestion(const RecoveryInfo& info);

std::uint64_t ContentHash(std::string_view content);

// A copy found at start-up: offered with its note, or reported with what is wrong with it.
struct RecoveryOffer {
    std::string key;
    RecoveryInfo info;
    std::string problem;  // empty when the copy can be recovered
    // Not a copy at all (a folder, a FIFO or a link where a note belongs): named, never touched.
    bool stray = false;
};

// The folder of one user's copies. A copy and its note are one pair: the copy is written under
// a name of its own, then the note that names it replaces the old note in one step, then the old
// copy goes. A kill at any instant leaves the old pair or the new one whole; what it leaves
// beside them is removed at the next start. The windows of one user take turns in the folder.
class CRecoveryFolder {
public:
    explicit CRecoveryFolder(std::filesystem::path folder, std::string host = ThisHost(),
                             std::string window = NewWindowToken())
        : folder_(std::move(folder)), host_(std::move(host)), window_(std::move(window)) {}

    const std::filesystem::path& Path() const { return folder_; }
    const std::string& Host() const { return host_; }
    std::string KeyFor(const std::filesystem::path& original) const { return RecoveryKey(host_, original, window_); }

    // Writes the image's copy and then its note. The note's hash also tells a copy the note
    // does not belong to.
    FileResult Write(const std::string& key, const CHexDoc& doc, RecoveryInfo info, std::time_t now) const;
    // The note goes first: a copy without its note is never offered.
    void Remove(const std::string& key) const;
    // What a kill left behind: half-written files and copies no note names.
    void RemoveLeftovers() const;

    // Every copy in the folder, of any machine's window, newest first, with the entries that
    // are no copies at all.
    std::vector<RecoveryOffer> Offers() const;
    // The image as the copy holds it, laid out for its device and marked modified. Failed, with
    // the reason, for a copy that cannot be read; nothing is removed then.
    FileResult Load(const RecoveryOffer& offer, CHexDoc& doc) const;

private:
    std::filesystem::path NoteFile(const std::string& key) const { return folder_ / (key + ".info"); }
    // The copy file the key's note names, when it has a readable note.
    std::optional<std::string> NamedCopy(const std::string& key) const;

    std::filesystem::path folder_;
    std::string host_;
    std::string window_;
};

// When the window writes and removes its copy. Each event of the window gives one step; the
// keeper carries it out and reports back what it wrote or removed.
enum class RecoveryStep {
    None,
    Arm,       // start the timer unless it runs: the copy follows within its delay
    Write,     // write the copy now
    Remove,    // the copy is no longer needed
};

struct RecoveryState {
    bool hasDocument = false;
    bool modified = false;
    std::string key;  // the name the open image's copy has
};

class CRecoveryPolicy {
public:
    // The image changed, was saved, was replaced or its modified mark moved.
    RecoveryStep Changed(const RecoveryState& state);
    // The timer ran out.
    RecoveryStep TimerFired(const RecoveryState& state);
    // The window ends without asking (a signal, the session's end): what is unsaved is kept.
    RecoveryStep EndingQuietly(const RecoveryState& state);
    // The user settled the image's changes (saved, or answered No): no copy is kept.
    RecoveryStep SettledByUser();

    // The copy is on disk under the key; a copy under another key, the image's before it was
    // saved under a new name, is returned for removal.
    std::optional<std::string> Written(const std::string& key);
    void Removed() { written_.reset(); pending_ = false; }
    // A copy found at start-up that the window now holds (recovered): its own copy from now on.
    void Adopted(const std::string& key) { written_ = key; }

    bool Pending() const { return pending_; }
    // The copy written last, when one is on disk.
    const std::optional<std::string>& WrittenKey() const { return written_; }

private:
    std::optional<std::string> written_;
    bool pending_ = false;
};

}  // namespace korvane
