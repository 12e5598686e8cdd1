#pragma once

#include "automation/Options.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class QSettings;

namespace korvane {

// The per-user settings file: "$XDG_CONFIG_HOME/Tovak/Korvane.conf", or under "$HOME/.config"
// when XDG_CONFIG_HOME is unset or empty.
std::filesystem::path DefaultSettingsPath();

// The main window's layout: "Placement" (its geometry) and "Bar State" (its toolbars and
// docking bars), opaque bytes as Qt saves them, and "StatusBar", whether the status bar shows.
struct WindowLayout {
    std::string placement;
    std::string barState;
    bool statusBar = true;
};

// Loads and saves COptions in an INI file ("Settings" and "Ports" sections). Only the eight
// values of "Settings" and the window's own are ever written: everything else in the file is
// left as it is.
class CSettingsStore {
public:
    explicit CSettingsStore(std::filesystem::path file = DefaultSettingsPath()) : file_(std::move(file)) {}

    const std::filesystem::path& File() const { return file_; }

    // Each missing or unusable value takes its default, a number out of range the end of its
    // range; a missing file is the same as one holding nothing. A file that is not a settings
    // file is copied aside and cleaned by the next save, and LoadProblem says so. A file that
    // is there but cannot be read (unreadable, a FIFO, a folder, a looping link, too large) is
    // not waited for: every value takes its default, LoadProblem says so, and UnreadableReason
    // holds why until the next Load.
    COptions Load() const;
    // Empty when the last Load read the file well.
    const std::string& LoadProblem() const { return loadProblem_; }
    // Why the last Load could not read the file, naming it; empty when it could. While it is not
    // empty nothing is read from the file or written to it, so the defaults never replace what
    // the user keeps there.
    const std::string& UnreadableReason() const { return unreadableReason_; }

    // Writes the eight values; false with a one-line reason when the file cannot be written,
    // in which case the file stays as it was. Nothing is written, and that is no failure,
    // while UnreadableReason is not empty.
    bool Save(const COptions& options, std::string& error) const;

    // Writes "DefMacro" "Path", the macro the Run Default Macro File command runs.
    bool SaveDefaultMacroPath(const std::string& path, std::string& error) const;

    WindowLayout LoadWindowLayout() const;
    // Writes the eight values and the window's layout in one go, as the window closes; no
    // layout when it closed on a run still busy.
    bool SaveAtExit(const COptions& options, const std::optional<WindowLayout>& layout, std::string& error) const;

    // The File menu's recent files, newest first ("Recent File List", "File1".."File8"),
    // saved as soon as they change.
    std::vector<std::string> LoadRecentFiles() const;
    bool SaveRecentFiles(const std::vector<std::string>& files, std::string& error) const;

private:
    bool Write(const std::function<void(QSettings&)>& write, std::string& error) const;
    std::filesystem::path SetAsidePath() const;
    void SetAsideUnreadable(QSettings& settings) const;

    std::filesystem::path file_;
    // What the last Load found, for the saves that follow it.
    mutable bool unreadable_ = false;
    mutable std::string unreadableReason_;
    mutable std::string loadProblem_;
};

}  // namespace korvane
