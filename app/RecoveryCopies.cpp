/*
 * Keeps crash-recovery copies of unsaved documents in a per-user folder as pairs: a note KEY.info
 * that names its copy KEY.TOKEN.hex or .bin and records its size, hash, device, path, host and
 * time. Write puts down a fresh copy, then replaces the note, then removes the copy the old note
 * named; Offers reads the notes back and checks each copy against them, and Load reopens one.
 * Every folder operation first takes a FolderTurn, a lock file shared by all windows.
 * CRecoveryPolicy decides, from the document's state, when to arm the delay timer, write a copy or
 * remove the pair.
 */
#include "app/RecoveryCopies.h"

#include "catalogue/DeviceTable.h"
#include "image/DocumentFile.h"
#include "image/IntelHex.h"
#include "image/TextLines.h"
#include "platform/FileLock.h"
#include "platform/System.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <thread>

namespace korvane {
namespace {

// A note must begin with exactly this line; ParseRecoveryInfo rejects anything else.
constexpr std::string_view kNoteHeader = "Korvane recovery copy";
constexpr std::string_view kNoteExtension = ".info";
constexpr std::string_view kLockName = ".lock";
// Far more than any copy: a binary image is at most 64 KB, a HEX copy of any device well under 1 MB.
constexpr std::size_t kLargestCopy = 16 * 1024 * 1024;
// Size limit for reading a note.
constexpr std::size_t kLargestNote = 64 * 1024;

// The windows of one user take turns in the folder, so that none sees another's pair half
// replaced and a start never removes a copy whose note is on its way. A turn is short: one
// write of a few files.
class FolderTurn {
public:
    // Tries up to 400 times, 5 ms apart, so a busy lock is waited on for roughly two seconds; a
    // Failed result gives up at once with the lock's own error.
    explicit FolderTurn(const std::filesystem::path& folder) {
        std::string error;
        for (int attempt = 0; attempt < 400; ++attempt) {
            const platform::FileLock::Result result = lock_.Acquire(folder / kLockName, error);
            if (result == platform::FileLock::Result::Locked) {
                held_ = true;
                return;
            }
            if (result == platform::FileLock::Result::Failed) {
                problem_ = error;
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        problem_ = "another Korvane window holds it";
    }
    bool Held() const { return held_; }
    const std::string& Problem() const { return problem_; }

private:
    platform::FileLock lock_;
    bool held_ = false;
    std::string problem_;
};

bool EndsWith(std::string_view text, std::string_view end) { return text.ends_with(end); }

// A copy's file, or a file that the atomic replacement of a copy or a note leaves behind when
// it is killed: "KEY.TOKEN.hex", "KEY.info.a1B2c3", "KEY.TOKEN.hex.123-4.tmp" and so on.
bool IsCopyOrTemporary(std::string_view name) {
    // A note "KEY.info" neither ends in .hex or .bin nor contains ".info.", so notes are never
    // taken for copies.
    if (EndsWith(name, ".hex") || EndsWith(name, ".bin")) return true;
    for (const std::string_view part : {".hex.", ".bin.", ".info."})
        if (name.find(part) != std::string_view::npos) return true;
    return false;
}

// The name as UTF-8 bytes, so comparisons with keys and note contents behave the same on every
// platform.
std::string Utf8Name(const std::filesystem::path& path) {
    const std::u8string name = path.filename().u8string();
    return std::string(name.begin(), name.end());
}

// A value on one line: the few bytes that would end it, and the escape itself, as %XX.
std::string Escape(std::string_view value) {
    // Example: "50%\n" becomes "50%25%0A".
    std::string out;
    for (const char c : value) {
        if (c == '%' || c == '\n' || c == '\r') {
            char code[4];
            std::snprintf(code, sizeof code, "%%%02X", static_cast<unsigned char>(c));
            out += code;
        } else {
            out += c;
        }
    }
    return out;
}

// Each '%' must be followed by two hex digits, else the whole value is rejected: "%0A" gives a
// line feed, while "%4" at the end or "%G1" gives nullopt.
std::optional<std::string> Unescape(std::string_view value) {
    std::string out;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '%') {
            out += value[i];
            continue;
        }
        unsigned code = 0;
        if (i + 2 >= value.size()) return std::nullopt;
        const auto [end, error] = std::from_chars(value.data() + i + 1, value.data() + i + 3, code, 16);
        if (error != std::errc() || end != value.data() + i + 3) return std::nullopt;
        out += static_cast<char>(code);
        i += 2;
    }
    return out;
}

template <typename Number>
bool ReadNumber(const std::string& text, Number& number, int base = 10) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number, base);
    return error == std::errc() && end == text.data() + text.size() && !text.empty();
}

// Always 16 lowercase hex digits, zero padded, which ReadNumber with base 16 reads back.
std::string Hex64(std::uint64_t value) {
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
    return text;
}

// Only letters, digits, '.' and '-' of the machine's name go into file names.
std::string FileNamePart(std::string_view text) {
    // Example: "lab pc" becomes "lab_pc"; an empty name becomes "localhost".
    std::string out;
    for (const char c : text)
        out += (std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-') ? c : '_';
    return out.empty() ? std::string("localhost") : out;
}

// The image is laid out for its device when every memory has the device's size; anything else
// (a binary image) is kept as its Data bytes.
bool LaidOutForDevice(const CHexDoc& doc) {
    // A document with no device is never laid out for one.
    const CHIPINFO* device = doc.Device();
    if (!device) return false;
    return doc.Code().Size() == device->codeSize && doc.Data().Size() == device->dataSize &&
           doc.Special().Size() == device->specialSize;
}

// The reasons the readers give, kept for the report instead of shown.
class CollectingPrompter final : public Prompter {
public:
    // Questions are answered no, so a reader that asks cannot go on without the user.
    void ShowMessage(std::string_view text, MessageIcon) override { messages.emplace_back(text); }
    bool AskYesNo(std::string_view text, MessageIcon) override {
        messages.emplace_back(text);
        return false;
    }
    std::vector<std::string> messages;
};

// Always 8 lowercase hex digits.
std::string Hex32(std::uint32_t value) {
    char text[9];
    std::snprintf(text, sizeof text, "%08x", static_cast<unsigned>(value));
    return text;
}

}  // namespace

std::filesystem::path DefaultRecoveryFolder() { return platform::UserStateFolder() / "Tovak" / "Korvane"; }

std::string ThisHost() {
    const std::string name = platform::MachineName();
    return name.empty() ? std::string("localhost") : name;
}

std::string NewWindowToken() {
    // Seeded once per process from random_device mixed with both halves of the steady clock count;
    // each call gives the next 32-bit value as 8 hex digits.
    static std::mt19937 numbers([] {
        std::random_device device;
        const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
        return device() ^ static_cast<std::uint32_t>(now) ^ static_cast<std::uint32_t>(now >> 32);
    }());
    return Hex32(static_cast<std::uint32_t>(numbers()));
}

std::uint64_t ContentHash(std::string_view content) {
    std::uint64_t hash = 14695981039346656037ull;  // FNV-1a, 64 bits
    for (const char c : content) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ull;
    }
    return hash;
}

std::string RecoveryKey(std::string_view host, const std::filesystem::path& original, std::string_view window) {
    const std::string machine = FileNamePart(host);
    // An untitled document has no path, so the window token keeps two untitled windows apart; a
    // named file's key depends only on host and path, so it stays the same across starts.
    if (original.empty()) return machine + "-untitled-" + FileNamePart(window);
    return machine + "-" + Hex64(ContentHash(original.native()));
}

std::string FormatRecoveryInfo(const RecoveryInfo& info) {
    // Produces the header line, then one key=value line per field, values escaped so none can
    // break a line.
    std::string text(kNoteHeader);
    text += '\n';
    auto line = [&](std::string_view key, std::string_view value) {
        text.append(key).append("=").append(Escape(value)).append("\n");
    };
    line("device", info.device);
    line("path", info.original.native());
    line("title", info.title);
    line("host", info.host);
    line("saved", std::to_string(info.savedAt));
    line("copy", info.copyFile);
    line("size", std::to_string(info.copySize));
    line("hash", Hex64(info.copyHash));
    return text;
}

std::optional<RecoveryInfo> ParseRecoveryInfo(std::string_view text, std::string& error) {
    std::istringstream lines{std::string(text)};
    std::string line;
    if (!std::getline(lines, line) || line != kNoteHeader) {
        error = "it is not a Korvane recovery note";
        return std::nullopt;
    }
    std::map<std::string, std::string> values;
    while (std::getline(lines, line)) {
        const std::size_t equals = line.find('=');
        // Lines without '=' are skipped; a key given twice keeps its last value.
        if (equals == std::string::npos) continue;
        const auto value = Unescape(std::string_view(line).substr(equals + 1));
        if (!value) {
            error = "its line \"" + line + "\" is damaged";
            return std::nullopt;
        }
        values[line.substr(0, equals)] = *value;
    }
    for (const char* key : {"device", "path", "title", "host", "saved", "copy", "size", "hash"}) {
        if (!values.contains(key)) {
            error = std::string("it has no \"") + key + "\" line";
            return std::nullopt;
        }
    }
    RecoveryInfo info;
    info.device = values["device"];
    info.original = values["path"];
    info.title = values["title"];
    info.host = values["host"];
    info.copyFile = values["copy"];
    const std::filesystem::path copy(info.copyFile);
    // The copy must be a bare file name with no directory part, so the copy is looked for directly
    // in the folder.
    if (info.copyFile.empty() || copy.has_parent_path() || copy.filename() != copy ||
        !ReadNumber(values["saved"], info.savedAt) || !ReadNumber(values["size"], info.copySize) ||
        !ReadNumber(values["hash"], info.copyHash, 16)) {
        error = "its copy, size, hash or date is damaged";
        return std::nullopt;
    }
    return info;
}

std::string RecoveryQuestion(const RecoveryInfo& info) {
    // If the local time cannot be had, the date shows as "?".
    const std::time_t when = static_cast<std::time_t>(info.savedAt);
    std::tm local{};
    char date[64] = "?";
    if (platform::LocalTime(when, local)) std::strftime(date, sizeof date, "%Y-%m-%d %H:%M", &local);
    return "Recover unsaved changes to " + info.Name() + " from " + date + "?";
}

// Gives nullopt when the note is missing, too large, unreadable or fails to parse.
std::optional<std::string> CRecoveryFolder::NamedCopy(const std::string& key) const {
    const platform::FileContent note = platform::ReadRegularFile(NoteFile(key), kLargestNote);
    std::string why;
    const std::optional<RecoveryInfo> info = note.ok ? ParseRecoveryInfo(note.content, why) : std::nullopt;
    if (!info) return std::nullopt;
    return info->copyFile;
}

FileResult CRecoveryFolder::Write(const std::string& key, const CHexDoc& doc, RecoveryInfo info,
                                  std::time_t now) const {
    std::error_code error;
    std::filesystem::create_directories(folder_, error);
    if (error)
        return FileResult::Failed("The folder " + folder_.string() + " cannot be made: " + error.message() + ".");
    // Unsaved work is nobody else's business.
    std::filesystem::permissions(folder_, std::filesystem::perms::owner_all, error);
    // Taken before anything is written, so no other window sees the pair half replaced.
    const FolderTurn turn(folder_);
    if (!turn.Held())
        return FileResult::Failed("The folder " + folder_.string() + " cannot be used: " + turn.Problem() + ".");
    std::string content;
    // Each write takes a new token, so the new copy never overwrites the one the current note
    // still names.
    const std::string name = key + "." + NewWindowToken();
    // An image laid out for its device or holding code or special memory goes out as Intel HEX;
    // otherwise only the Data bytes are written raw.
    if (LaidOutForDevice(doc) || doc.Code().IsPresent() || doc.Special().IsPresent()) {
        StringLineSink sink;
        WriteIntelHex(doc, sink);
        content = sink.Text();
        info.copyFile = name + ".hex";
    } else {
        content.assign(doc.Data().bytes.begin(), doc.Data().bytes.end());
        info.copyFile = name + ".bin";
    }
    info.device = doc.GetDeviceName();
    info.host = host_;
    info.savedAt = static_cast<std::int64_t>(now);
    info.copySize = content.size();
    info.copyHash = ContentHash(content);
    // Read before the note is replaced, since afterwards it would name the new copy.
    const std::optional<std::string> old = NamedCopy(key);
    if (FileResult written = ReplaceFileContent(folder_ / info.copyFile, content); !written.IsOk()) return written;
    // The note is the pair's one point of change: until it is replaced the old pair stands.
    if (FileResult noted = ReplaceFileContent(NoteFile(key), FormatRecoveryInfo(info)); !noted.IsOk()) {
        std::filesystem::remove(folder_ / info.copyFile, error);
        return noted;
    }
    // Only after the new note names the new copy is the old one removed; if both names came out
    // the same, the file is kept.
    if (old && *old != info.copyFile) std::filesystem::remove(folder_ / *old, error);
    return FileResult::Ok();
}

// Removes the note, the copy it names, then every copy or temporary file starting with "KEY.";
// paths are gathered first and removed after the walk, so the directory does not change under the
// iterator.
void CRecoveryFolder::Remove(const std::string& key) const {
    const FolderTurn turn(folder_);
    const std::optional<std::string> copy = NamedCopy(key);
    std::error_code error;
    std::filesystem::remove(NoteFile(key), error);
    if (copy) std::filesystem::remove(folder_ / *copy, error);
    // A damaged note names no copy: its key's copies go with it.
    const std::string prefix = key + ".";
    std::vector<std::filesystem::path> gone;
    for (std::filesystem::directory_iterator entry(folder_, error), end; !error && entry != end; entry.increment(error)) {
        const std::string name = Utf8Name(entry->path());
        std::error_code kind;
        if (name.starts_with(prefix) && IsCopyOrTemporary(name) && entry->is_regular_file(kind) &&
            !entry->is_symlink(kind))
            gone.push_back(entry->path());
    }
    for (const std::filesystem::path& file : gone) std::filesystem::remove(file, error);
}

// Removes copies and temporary files that no readable note names; notes themselves are left.
void CRecoveryFolder::RemoveLeftovers() const {
    const FolderTurn turn(folder_);
    if (!turn.Held()) return;  // another window's pair may be on its way: left for a later start
    std::set<std::string> named;
    std::vector<std::filesystem::path> candidates;
    std::error_code error;
    for (std::filesystem::directory_iterator entry(folder_, error), end; !error && entry != end; entry.increment(error)) {
        const std::string name = Utf8Name(entry->path());
        std::error_code kind;
        if (!entry->is_regular_file(kind) || entry->is_symlink(kind)) continue;
        if (EndsWith(name, kNoteExtension)) {
            // Strips ".info" to get the key whose note names a copy.
            if (const auto copy = NamedCopy(name.substr(0, name.size() - kNoteExtension.size()))) named.insert(*copy);
        } else if (IsCopyOrTemporary(name)) {
            candidates.push_back(entry->path());
        }
    }
    for (const std::filesystem::path& file : candidates)
        if (!named.contains(Utf8Name(file))) std::filesystem::remove(file, error);
}

// Gives one offer for each entry ending in ".info". Damaged notes, unreadable or mismatched copies
// and unknown devices still get an offer, carrying a problem text; non-regular entries and links
// are marked stray.
std::vector<RecoveryOffer> CRecoveryFolder::Offers() const {
    const FolderTurn turn(folder_);
    std::vector<RecoveryOffer> offers;
    std::error_code error;
    for (std::filesystem::directory_iterator entry(folder_, error), end; !error && entry != end;
         entry.increment(error)) {
        const std::filesystem::path& file = entry->path();
        const std::string name = Utf8Name(file);
        if (!EndsWith(name, kNoteExtension)) continue;
        RecoveryOffer offer;
        offer.key = name.substr(0, name.size() - kNoteExtension.size());
        std::error_code kind;
        if (!entry->is_regular_file(kind) || entry->is_symlink(kind)) {
            // Read with a limit of 0 only to get the platform's reason text for the entry.
            const platform::FileContent looked = platform::ReadRegularFile(file, 0);
            offer.stray = true;
            offer.problem = "The entry " + file.string() + " in the recovery folder is not a recovery note (" +
                            (looked.error.empty() ? std::string("it is not a regular file") : looked.error) +
                            "): it is left as it is.";
            offers.push_back(std::move(offer));
            continue;
        }
        const platform::FileContent note = platform::ReadRegularFile(file, kLargestNote);
        std::string why = note.error;
        std::optional<RecoveryInfo> info = note.ok ? ParseRecoveryInfo(note.content, why) : std::nullopt;
        if (!info) {
            offer.problem = "The recovery copy " + file.string() + " cannot be used: " + why + ".";
            offers.push_back(std::move(offer));
            continue;
        }
        offer.info = std::move(*info);
        const std::filesystem::path copy = folder_ / offer.info.copyFile;
        const platform::FileContent content = platform::ReadRegularFile(copy, kLargestCopy);
        if (!content.ok) {
            offer.problem = "The recovery copy " + copy.string() + " of " + offer.info.Name() +
                            " cannot be read: " + content.error + ".";
        } else if (content.content.size() != offer.info.copySize ||
                   ContentHash(content.content) != offer.info.copyHash) {
            offer.problem = "The recovery copy " + copy.string() + " of " + offer.info.Name() +
                            " is damaged: it is not the copy its note " + file.string() + " describes.";
        } else if (!offer.info.device.empty() && !FindChip(offer.info.device)) {
            offer.problem = "The recovery copy " + copy.string() + " of " + offer.info.Name() +
                            " is for the device \"" + offer.info.device + "\", which this Korvane does not know.";
        }
        offers.push_back(std::move(offer));
    }
    // Newest first by savedAt; stable, so offers saved at the same second keep directory order.
    std::stable_sort(offers.begin(), offers.end(), [](const RecoveryOffer& a, const RecoveryOffer& b) {
        return a.info.savedAt > b.info.savedAt;
    });
    return offers;
}

FileResult CRecoveryFolder::Load(const RecoveryOffer& offer, CHexDoc& doc) const {
    if (!offer.problem.empty()) return FileResult::Failed(offer.problem);
    CollectingPrompter reasons;
    const std::filesystem::path copy = folder_ / offer.info.copyFile;
    // The readers' reasons are collected rather than shown and joined after the failure text with
    // ": ".
    FileResult loaded = LoadDocument(doc, copy, FindChip(offer.info.device), reasons);
    if (!loaded.IsOk()) {
        std::string text = "The recovery copy " + copy.string() + " of " + offer.info.Name() + " cannot be read";
        for (const std::string& message : reasons.messages) text += ": " + message;
        return FileResult::Failed(text);
    }
    doc.SetDevice(FindChip(offer.info.device));
    // Marked modified so the recovered content stays unsaved until the user saves it.
    doc.SetModified();
    return loaded;
}

// ---- when ----

RecoveryStep CRecoveryPolicy::Changed(const RecoveryState& state) {
    // With no document or no changes, a Remove is needed only if a copy was written or a timer
    // armed.
    if (!state.hasDocument || !state.modified) {
        if (!written_ && !pending_) return RecoveryStep::None;
        pending_ = false;
        return RecoveryStep::Remove;
    }
    // Not restarted by each key: the copy follows the first unsaved change within the delay,
    // however long the typing goes on.
    if (pending_) return RecoveryStep::None;
    // The first change arms the timer; later changes return None while it is pending.
    pending_ = true;
    return RecoveryStep::Arm;
}

RecoveryStep CRecoveryPolicy::TimerFired(const RecoveryState& state) {
    // The timer only leads to a write if the document is still there and modified.
    pending_ = false;
    return state.hasDocument && state.modified ? RecoveryStep::Write : RecoveryStep::None;
}

// On a quiet end, unsaved work is written; with none, an earlier copy is removed.
RecoveryStep CRecoveryPolicy::EndingQuietly(const RecoveryState& state) {
    pending_ = false;
    if (state.hasDocument && state.modified) return RecoveryStep::Write;
    return written_ ? RecoveryStep::Remove : RecoveryStep::None;
}

// Once the user has saved or discarded, any copy or armed timer is cleared.
RecoveryStep CRecoveryPolicy::SettledByUser() {
    const bool any = written_ || pending_;
    pending_ = false;
    return any ? RecoveryStep::Remove : RecoveryStep::None;
}

// Records the key just written and returns the previous one if it differs, so its pair can be
// removed; for example, an untitled document saved under a path changes its key.
std::optional<std::string> CRecoveryPolicy::Written(const std::string& key) {
    std::optional<std::string> stale;
    if (written_ && *written_ != key) stale = written_;
    written_ = key;
    pending_ = false;
    return stale;
}

}  // namespace korvane
