/*
 * Runs the configuration-word editor from the command line. It finds the named chip, loads the
 * image through a prompter that answers from --yes, opens the device's editor on it and replays
 * the requested clicks in order. It can then press OK and save, and finally prints the editor's
 * state as text or JSON. Every failure goes through Fail, which prints one line and returns the
 * exit code, so no later step runs after a failed one.
 */
#include "tools/ConfigCommand.h"

#include "catalogue/DeviceTable.h"
#include "config/ConfigEditor.h"
#include "image/DocumentFile.h"
#include "image/HexDoc.h"
#include "image/Prompter.h"
#include "tools/FlagPrompter.h"
#include "tools/JsonText.h"

#include <nlohmann/json.hpp>

#include <ostream>

namespace korvane::tools {
namespace {

using Json = nlohmann::ordered_json;

// Four uppercase hex digits after 0x, so a word of 0x3F prints as 0x003F.
std::string HexWord(std::uint16_t word) { return FormatText("0x%04X", word); }

// Newlines in the message become spaces so each error stays on one stderr line behind the
// korvanectl prefix; the code comes back unchanged so callers can return Fail(...) directly.
int Fail(const Console& console, int code, std::string message) {
    for (char& c : message)
        if (c == '\n') c = ' ';
    console.err << "korvanectl: " << message << '\n';
    return code;
}

// Text output skips hidden controls. Radio buttons show (*) or ( ), other controls [x] or [ ],
// disabled ones are marked, and a group name follows in brackets; the Stored line appears only
// when OK was pressed.
void PrintState(const Console& console, const ConfigEditor& editor, const std::optional<std::uint16_t>& stored) {
    const std::optional<std::uint16_t> read = editor.WordRead();
    console.out << "Editor: " << editor.Name() << '\n'
                << "Title: " << editor.Title() << '\n'
                << "Word read: " << (read ? HexWord(*read) : "(none: the image holds no configuration word)") << '\n';
    for (const ControlState& control : editor.Controls()) {
        if (!control.visible) continue;
        const char* mark = control.checked ? (control.kind == ControlKind::RadioButton ? "(*)" : "[x]")
                                           : (control.kind == ControlKind::RadioButton ? "( )" : "[ ]");
        console.out << FormatText("  %4d %s %s%s", control.id, mark, control.caption.c_str(),
                                  control.enabled ? "" : "  (disabled)");
        if (!control.group.empty()) console.out << "  [" << control.group << "]";
        console.out << '\n';
    }
    if (stored) console.out << "Stored: " << HexWord(*stored) << '\n';
}

// Unlike the text form, the JSON lists every control, hidden ones too, with its visible flag; word
// and stored are null when absent.
Json StateToJson(const ConfigEditor& editor, const std::optional<std::uint16_t>& stored) {
    Json controls = Json::array();
    for (const ControlState& control : editor.Controls())
        controls.push_back(Json{{"id", control.id},
                                {"caption", control.caption},
                                {"checked", control.checked},
                                {"enabled", control.enabled},
                                {"visible", control.visible}});
    const std::optional<std::uint16_t> read = editor.WordRead();
    return Json{{"editor", editor.Name()},
                {"title", editor.Title()},
                {"word", read ? Json(HexWord(*read)) : Json(nullptr)},
                {"controls", controls},
                {"stored", stored ? Json(HexWord(*stored)) : Json(nullptr)}};
}

}  // namespace

int RunConfigEditor(const Console& console, const ConfigRequest& request) {
    // The lookup is by exact name, and an unknown name is a usage error before any file is
    // touched.
    const CHIPINFO* chip = FindChip(request.chip);
    if (!chip)
        return Fail(console, kExitUsage,
                    "unknown device \"" + request.chip + "\"; names are case-sensitive, see 'korvanectl devices'");
    CHexDoc doc;
    FlagPrompter prompter(request.assumeYes);
    // A Refused result means the loader asked a yes/no question and the prompter answered no; the
    // message then quotes that question, kept in lastQuestion.
    if (const FileResult loaded = LoadDocument(doc, request.file, chip, prompter); !loaded.IsOk())
        return Fail(console, kExitFile,
                    loaded.status == FileResult::Status::Refused
                        ? prompter.lastQuestion + " Not confirmed: pass --yes to answer Yes."
                        : loaded.message);
    // A binary image carries no device: the editor is the one of the device named.
    if (!doc.Device()) doc.SetDevice(chip);

    std::optional<ConfigEditor> editor = OpenConfigEditor(doc);
    // A device without an editor is reported as not supported rather than as a usage error.
    if (!editor) return Fail(console, kExitNotSupported, kConfigNotSupportedText);

    // Clicks apply in the given order, and the first one that fails returns before OK or saving,
    // so a partly clicked state is never stored.
    for (const int id : request.clicks) {
        switch (editor->Click(id)) {
        case ClickResult::Done: break;
        case ClickResult::NoSuchControl:
            return Fail(console, kExitUsage, FormatText("--click %d: the %s editor has no such control", id,
                                                        std::string(editor->Name()).c_str()));
        case ClickResult::NotClickable:
            return Fail(console, kExitUsage, FormatText("--click %d: the control is disabled or hidden, "
                                                        "a user could not click it", id));
        }
    }

    std::optional<std::uint16_t> stored;
    // PressOk builds the word and stores it in the document; its result is what the Stored line
    // and field show.
    if (request.ok) stored = editor->PressOk();
    // Saving comes after OK, so a saved image includes the stored word.
    if (request.output) {
        if (const FileResult saved = SaveDocument(doc, *request.output, prompter); !saved.IsOk())
            return Fail(console, kExitFile,
                        saved.status == FileResult::Status::Refused
                            ? prompter.lastQuestion + " Not confirmed: pass --yes to answer Yes."
                            : saved.message);
    }

    // The state is printed only once every step has succeeded, so it shows the editor after all
    // clicks.
    if (request.json) console.out << JsonText(StateToJson(*editor, stored)) << '\n';
    else PrintState(console, *editor, stored);
    return kExitOk;
}

}  // namespace korvane::tools
