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

// The main window's layout as Qt saves it: "Placement" (its geometry) and "Bar State" (its
// toolbars and docking bars), opaque bytes.
struct WindowLayout {
    std::string placement;
    std::string barState;
};

// Loads and saves COptions in an INI file ("Settings" and "Ports" sections). Only the eight
// values of "Settings" and the window's own are ever written: everything else in the file is
// left as it is.
class CSettingsStore {
public:
    explicit CSettingsStore(std::filesystem::path file = DefaultSettingsPath()) : file_(std::move(file)) {}

    const std::filesystem::path& File() const { return file_; }

    // Each missing or unusable value takes its default; a missing or unreadable file is the
    // same as one holding nothing.
    COptions Load() const;

    // Writes the eight values; false with a one-line reason when the file cannot be written,
    // in which case the file stays as it was.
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

    std::filesystem::path file_;
};

}  // namespace korvane
