#include "app/RecoveryCopies.h"

#include "catalogue/DeviceTable.h"
#include "image/DocumentFile.h"
#include "image/IntelHex.h"
#include "image/TextLines.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <pwd.h>
#include <sstream>
#include <unistd.h>

namespace korvane {
namespace {

constexpr std::string_view kNoteHeader = "Korvane recovery copy";
constexpr std::string_view kNoteExtension = ".info";

std::filesystem::path HomeFolder() {
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') return home;
    if (const passwd* user = ::getpwuid(::getuid()); user != nullptr && user->pw_dir != nullptr) return user->pw_dir;
    return ".";
}

// A value on one line: the few bytes that would end it, and the escape itself, as %XX.
std::string Escape(std::string_view value) {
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

std::string Hex64(std::uint64_t value) {
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
    return text;
}

// Only letters, digits, '.' and '-' of the machine's name go into file names.
std::string FileNamePart(std::string_view text) {
    std::string out;
    for (const char c : text)
        out += (std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-') ? c : '_';
    return out.empty() ? std::string("localhost") : out;
}

// The image is laid out for its device when every memory has the device's size; anything else
// (a binary image) is kept as its Data bytes.
bool LaidOutForDevice(const CHexDoc& doc) {
    const CHIPINFO* device = doc.Device();
    if (!device) return false;
    return doc.Code().Size() == device->codeSize && doc.Data().Size() == device->dataSize &&
           doc.Special().Size() == device->specialSize;
}

// The reasons the readers give, kept for the report instead of shown.
class CollectingPrompter final : public Prompter {
public:
    void ShowMessage(std::string_view text, MessageIcon) override { messages.emplace_back(text); }
    bool AskYesNo(std::string_view text, MessageIcon) override {
        messages.emplace_back(text);
        return false;
    }
    std::vector<std::string> messages;
};

std::optional<std::string> ReadWhole(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return std::nullopt;
    std::string content{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    if (file.bad()) return std::nullopt;
    return content;
}

}  // namespace

std::filesystem::path DefaultRecoveryFolder() {
    std::filesystem::path base;
    if (const char* state = std::getenv("XDG_STATE_HOME"); state != nullptr && *state != '\0')
        base = state;
    else
        base = HomeFolder() / ".local" / "state";
    return base / "Tovak" / "Korvane";
}

std::string ThisHost() {
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0 || name[0] == '\0') return "localhost";
    return name;
}

std::uint64_t ContentHash(std::string_view content) {
    std::uint64_t hash = 14695981039346656037ull;  // FNV-1a, 64 bits
    for (const char c : content) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ull;
    }
    return hash;
}

std::string RecoveryKey(std::string_view host, const std::filesystem::path& original) {
    const std::string machine = FileNamePart(host);
    if (original.empty()) return machine + "-untitled";
    return machine + "-" + Hex64(ContentHash(original.native()));
}

std::string FormatRecoveryInfo(const RecoveryInfo& info) {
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
    if (info.copyFile.empty() || copy.has_parent_path() || copy.filename() != copy ||
        !ReadNumber(values["saved"], info.savedAt) || !ReadNumber(values["size"], info.copySize) ||
        !ReadNumber(values["hash"], info.copyHash, 16)) {
        error = "its copy, size, hash or date is damaged";
        return std::nullopt;
    }
    return info;
}

std::string RecoveryQuestion(const RecoveryInfo& info) {
    const std::time_t when = static_cast<std::time_t>(info.savedAt);
    std::tm local{};
    char date[64] = "?";
    if (::localtime_r(&when, &local) != nullptr) std::strftime(date, sizeof date, "%Y-%m-%d %H:%M", &local);
    return "Recover unsaved changes to " + info.Name() + " from " + date + "?";
}

FileResult CRecoveryFolder::Write(const std::string& key, const CHexDoc& doc, RecoveryInfo info,
                                  std::time_t now) const {
    std::error_code error;
    std::filesystem::create_directories(folder_, error);
    // Unsaved work is nobody else's business.
    std::filesystem::permissions(folder_, std::filesystem::perms::owner_all, error);
    std::string content;
    if (LaidOutForDevice(doc) || doc.Code().IsPresent() || doc.Special().IsPresent()) {
        StringLineSink sink;
        WriteIntelHex(doc, sink);
        content = sink.Text();
        info.copyFile = key + ".hex";
    } else {
        content.assign(doc.Data().bytes.begin(), doc.Data().bytes.end());
        info.copyFile = key + ".bin";
    }
    info.device = doc.GetDeviceName();
    info.host = host_;
    info.savedAt = static_cast<std::int64_t>(now);
    info.copySize = content.size();
    info.copyHash = ContentHash(content);
    if (FileResult written = ReplaceFileContent(folder_ / info.copyFile, content); !written.IsOk()) return written;
    // A binary copy of the same image may lie beside from before a device pick, or the reverse.
    std::filesystem::remove(folder_ / (key + (info.copyFile.ends_with(".hex") ? ".bin" : ".hex")), error);
    return ReplaceFileContent(NoteFile(key), FormatRecoveryInfo(info));
}

void CRecoveryFolder::Remove(const std::string& key) const {
    std::error_code error;
    // The note goes first: a copy without its note is never offered.
    std::filesystem::remove(NoteFile(key), error);
    std::filesystem::remove(folder_ / (key + ".hex"), error);
    std::filesystem::remove(folder_ / (key + ".bin"), error);
}

std::vector<RecoveryOffer> CRecoveryFolder::Offers() const {
    std::vector<RecoveryOffer> offers;
    std::error_code error;
    for (std::filesystem::directory_iterator entry(folder_, error), end; !error && entry != end;
         entry.increment(error)) {
        const std::filesystem::path& file = entry->path();
        if (file.extension() != kNoteExtension) continue;
        RecoveryOffer offer;
        offer.key = file.stem().string();
        const std::string prefix = FileNamePart(host_) + "-";
        const auto text = ReadWhole(file);
        std::string why;
        std::optional<RecoveryInfo> info = text ? ParseRecoveryInfo(*text, why) : std::nullopt;
        if (!text) why = "it cannot be read";
        if (!info) {
            // Another machine's note is its window's business, even a damaged one.
            if (!offer.key.starts_with(prefix)) continue;
            offer.problem = "The recovery copy " + file.string() + " cannot be used: " + why + ".";
            offers.push_back(std::move(offer));
            continue;
        }
        if (info->host != host_) continue;
        offer.info = std::move(*info);
        const std::filesystem::path copy = folder_ / offer.info.copyFile;
        const auto content = ReadWhole(copy);
        if (!content) {
            offer.problem = "The recovery copy " + copy.string() + " of " + offer.info.Name() + " cannot be read.";
        } else if (content->size() != offer.info.copySize || ContentHash(*content) != offer.info.copyHash) {
            offer.problem = "The recovery copy " + copy.string() + " of " + offer.info.Name() +
                            " is damaged: it is not the copy its note " + file.string() + " describes.";
        } else if (!offer.info.device.empty() && !FindChip(offer.info.device)) {
            offer.problem = "The recovery copy " + copy.string() + " of " + offer.info.Name() +
                            " is for the device \"" + offer.info.device + "\", which this Korvane does not know.";
        }
        offers.push_back(std::move(offer));
    }
    std::stable_sort(offers.begin(), offers.end(), [](const RecoveryOffer& a, const RecoveryOffer& b) {
        return a.info.savedAt > b.info.savedAt;
    });
    return offers;
}

FileResult CRecoveryFolder::Load(const RecoveryOffer& offer, CHexDoc& doc) const {
    if (!offer.problem.empty()) return FileResult::Failed(offer.problem);
    CollectingPrompter reasons;
    const std::filesystem::path copy = folder_ / offer.info.copyFile;
    FileResult loaded = LoadDocument(doc, copy, FindChip(offer.info.device), reasons);
    if (!loaded.IsOk()) {
        std::string text = "The recovery copy " + copy.string() + " of " + offer.info.Name() + " cannot be read";
        for (const std::string& message : reasons.messages) text += ": " + message;
        return FileResult::Failed(text);
    }
    doc.SetDevice(FindChip(offer.info.device));
    doc.SetModified();
    return loaded;
}

// ---- when ----

RecoveryStep CRecoveryPolicy::Changed(const RecoveryState& state) {
    if (!state.hasDocument || !state.modified) {
        if (!written_ && !pending_) return RecoveryStep::None;
        pending_ = false;
        return RecoveryStep::Remove;
    }
    // Not restarted by each key: the copy follows the first unsaved change within the delay,
    // however long the typing goes on.
    if (pending_) return RecoveryStep::None;
    pending_ = true;
    return RecoveryStep::Arm;
}

RecoveryStep CRecoveryPolicy::TimerFired(const RecoveryState& state) {
    pending_ = false;
    return state.hasDocument && state.modified ? RecoveryStep::Write : RecoveryStep::None;
}

RecoveryStep CRecoveryPolicy::EndingQuietly(const RecoveryState& state) {
    pending_ = false;
    if (state.hasDocument && state.modified) return RecoveryStep::Write;
    return written_ ? RecoveryStep::Remove : RecoveryStep::None;
}

RecoveryStep CRecoveryPolicy::SettledByUser() {
    const bool any = written_ || pending_;
    pending_ = false;
    return any ? RecoveryStep::Remove : RecoveryStep::None;
}

std::optional<std::string> CRecoveryPolicy::Written(const std::string& key) {
    std::optional<std::string> stale;
    if (written_ && *written_ != key) stale = written_;
    written_ = key;
    pending_ = false;
    return stale;
}

}  // namespace korvane
