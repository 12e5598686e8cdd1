#include "app/SettingsStore.h"

#include "platform/Settings.h"

#include <QFile>
#include <QSettings>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace korvane {
namespace {

const QString kSettingsSection = QStringLiteral("Settings");
const QString kPortsSection = QStringLiteral("Ports");
const QString kDefaultMacroPath = QStringLiteral("DefMacro/Path");
const QString kPlacement = QStringLiteral("Settings/Placement");
const QString kBarState = QStringLiteral("Settings/Bar State");
const QString kStatusBar = QStringLiteral("Settings/StatusBar");
const QString kRecentFiles = QStringLiteral("Recent File List");
constexpr int kRecentFileSlots = 8;

std::string Bytes(const QVariant& value) {
    const QByteArray bytes = value.toByteArray();
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}
QByteArray ToByteArray(const std::string& bytes) { return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())); }

QString ToQString(const std::filesystem::path& path) { return QFile::decodeName(path.c_str()); }

// A number past the field's range is held at its end, never wrapped into another value.
void ReadInt(const QSettings& settings, const char* name, std::int32_t& field) {
    bool ok = false;
    const qlonglong value = settings.value(QLatin1String(name)).toLongLong(&ok);
    if (ok)
        field = static_cast<std::int32_t>(std::clamp<qlonglong>(value, std::numeric_limits<std::int32_t>::min(),
                                                                std::numeric_limits<std::int32_t>::max()));
}

bool IsText(const QString& text) {
    return std::none_of(text.begin(), text.end(), [](QChar c) {
        return c.category() == QChar::Other_Control || c == QChar::ReplacementCharacter;
    });
}

// What an unreadable file keeps: text entries of the sections the program reads.
bool IsReadableEntry(const QString& key, const QVariant& value) {
    const QString section = key.section(QLatin1Char('/'), 0, 0);
    const bool known = key.contains(QLatin1Char('/')) &&
                       (section == kSettingsSection || section == kPortsSection || section == QLatin1String("Tools") ||
                        section == QLatin1String("DefMacro") || section == kRecentFiles);
    if (!known || !IsText(key)) return false;
    if (value.typeId() == QMetaType::QByteArray) return true;  // the window's layout: opaque bytes
    const QStringList texts = value.typeId() == QMetaType::QStringList ? value.toStringList() : QStringList{value.toString()};
    return std::all_of(texts.begin(), texts.end(), IsText);
}

// A value written by hand with an unquoted comma comes back as a list; it was one string.
std::string AsString(const QVariant& value) {
    if (value.typeId() == QMetaType::QStringList) return value.toStringList().join(QLatin1Char(',')).toStdString();
    return value.toString().toStdString();
}

void ReadString(const QSettings& settings, const char* name, std::string& field) {
    const QVariant value = settings.value(QLatin1String(name));
    if (value.isValid()) field = AsString(value);
}

void WriteOptions(QSettings& settings, const COptions& options) {
    settings.beginGroup(kSettingsSection);
    settings.setValue(QStringLiteral("BPR"), options.bpr);
    settings.setValue(QStringLiteral("AlphaMode"), options.alphaMode);
    settings.setValue(QStringLiteral("CommPort"), QString::fromStdString(options.commPort));
    settings.setValue(QStringLiteral("ChipName"), QString::fromStdString(options.chipName));
    settings.setValue(QStringLiteral("LastDir"), QString::fromStdString(options.lastDir));
    settings.setValue(QStringLiteral("FilterIndex"), options.filterIndex);
    settings.setValue(QStringLiteral("GotoAddress"), options.gotoAddress);
    settings.setValue(QStringLiteral("Manufact"), QString::fromStdString(options.manufact));
    settings.endGroup();
}

// QSettings says only that access failed; the file system says why.
std::string WhyNotWritable(const std::filesystem::path& file) {
    const std::filesystem::path folder = file.parent_path().empty() ? "." : file.parent_path();
    auto because = [](const std::filesystem::path& path, int error) { return path.string() + ": " + std::strerror(error); };
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0) return because(folder, errno);
    if (!S_ISDIR(info.st_mode)) return because(folder, ENOTDIR);
    if (::access(folder.c_str(), W_OK | X_OK) != 0) return because(folder, errno);
    if (::stat(file.c_str(), &info) == 0) {
        if (S_ISDIR(info.st_mode)) return because(file, EISDIR);
        if (::access(file.c_str(), R_OK | W_OK) != 0) return because(file, errno);
    }
    return file.string() + ": access error";
}

}  // namespace

// One place decides where the file lives, so the command-line tools read the same one.
std::filesystem::path DefaultSettingsPath() { return platform::UserSettingsFile(); }

COptions CSettingsStore::Load() const {
    COptions options;
    // QSettings would wait for ever on a FIFO and take an unreadable file for an empty one: the
    // file is read first the way that refuses such files unread and says why.
    unreadableReason_ = platform::ReadIniSettings(file_).Problem();
    if (!unreadableReason_.empty()) {
        unreadable_ = false;
        loadProblem_ = "The settings cannot be read: " + unreadableReason_ +
                       ". The defaults are used, and the file is left as it is: settings changed now are not saved.";
        return options;
    }
    QSettings settings(ToQString(file_), QSettings::IniFormat);

    settings.beginGroup(kSettingsSection);
    ReadInt(settings, "BPR", options.bpr);
    ReadInt(settings, "AlphaMode", options.alphaMode);
    ReadString(settings, "CommPort", options.commPort);
    ReadString(settings, "ChipName", options.chipName);
    ReadString(settings, "LastDir", options.lastDir);
    ReadInt(settings, "FilterIndex", options.filterIndex);
    ReadInt(settings, "GotoAddress", options.gotoAddress);
    ReadString(settings, "Manufact", options.manufact);
    settings.endGroup();

    options.defMacroPath = AsString(settings.value(kDefaultMacroPath));

    settings.beginGroup(kPortsSection);
    for (const QString& name : settings.childKeys())
        options.portPaths[name.toStdString()] = AsString(settings.value(name));
    settings.endGroup();

    settings.beginGroup(QStringLiteral("Tools"));
    options.reloadChangedFile = settings.value(QStringLiteral("ReloadChangedFile"), false).toBool();
    options.messageLogFile = AsString(settings.value(QStringLiteral("MessageLogFile")));
    settings.endGroup();

    // Sections are parsed when first read: every one is read before the file is judged.
    settings.allKeys();
    unreadable_ = settings.status() == QSettings::FormatError;
    loadProblem_.clear();
    if (unreadable_)
        loadProblem_ = "The settings in " + file_.string() +
                       " could not be read; what could not be read was reset to its defaults, and the file as it "
                       "was is kept as " + SetAsidePath().string() + " when the settings are saved.";
    return options;
}

std::filesystem::path CSettingsStore::SetAsidePath() const { return file_.string() + ".bad"; }

// Before the first save over a file that could not be read, the file is copied aside and what
// could not be read as settings is dropped, so that no save writes the junk back.
void CSettingsStore::SetAsideUnreadable(QSettings& settings) const {
    unreadable_ = false;
    std::error_code ignored;
    std::filesystem::copy_file(file_, SetAsidePath(), std::filesystem::copy_options::overwrite_existing, ignored);
    for (const QString& key : settings.allKeys())
        if (!IsReadableEntry(key, settings.value(key))) settings.remove(key);
}

bool CSettingsStore::Write(const std::function<void(QSettings&)>& write, std::string& error) const {
    if (!unreadableReason_.empty()) return true;  // left as it is, as Load said
    std::error_code ignored;
    // The first save makes the folder; if that fails, QSettings reports the access error below.
    if (!file_.parent_path().empty()) std::filesystem::create_directories(file_.parent_path(), ignored);

    // QSettings merges with what the file holds, so values set by hand and other sections stay.
    QSettings settings(ToQString(file_), QSettings::IniFormat);
    if (unreadable_) SetAsideUnreadable(settings);
    write(settings);
    settings.sync();
    // A format error means parts of the old file were not understood; the new values are
    // still written, so only an access error is a failed save.
    if (settings.status() == QSettings::AccessError) {
        error = "cannot save the settings: " + WhyNotWritable(file_);
        return false;
    }
    return true;
}

bool CSettingsStore::SaveDefaultMacroPath(const std::string& path, std::string& error) const {
    return Write([&path](QSettings& settings) { settings.setValue(kDefaultMacroPath, QString::fromStdString(path)); },
                 error);
}

bool CSettingsStore::Save(const COptions& options, std::string& error) const {
    return Write([&options](QSettings& settings) { WriteOptions(settings, options); }, error);
}

bool CSettingsStore::SaveAtExit(const COptions& options, const std::optional<WindowLayout>& layout,
                                std::string& error) const {
    return Write([&](QSettings& settings) {
        WriteOptions(settings, options);
        if (layout) {
            settings.setValue(kPlacement, ToByteArray(layout->placement));
            settings.setValue(kBarState, ToByteArray(layout->barState));
            settings.setValue(kStatusBar, layout->statusBar);
        }
    }, error);
}

WindowLayout CSettingsStore::LoadWindowLayout() const {
    if (!unreadableReason_.empty()) return {};
    const QSettings settings(ToQString(file_), QSettings::IniFormat);
    return {Bytes(settings.value(kPlacement)), Bytes(settings.value(kBarState)), settings.value(kStatusBar, true).toBool()};
}

std::vector<std::string> CSettingsStore::LoadRecentFiles() const {
    if (!unreadableReason_.empty()) return {};
    QSettings settings(ToQString(file_), QSettings::IniFormat);
    settings.beginGroup(kRecentFiles);
    std::vector<std::string> files;
    for (int slot = 1; slot <= kRecentFileSlots; ++slot) {
        const std::string file = AsString(settings.value(QStringLiteral("File%1").arg(slot)));
        if (!file.empty()) files.push_back(file);
    }
    return files;
}

bool CSettingsStore::SaveRecentFiles(const std::vector<std::string>& files, std::string& error) const {
    return Write([&files](QSettings& settings) {
        settings.remove(kRecentFiles);
        settings.beginGroup(kRecentFiles);
        for (std::size_t slot = 0; slot < files.size() && slot < kRecentFileSlots; ++slot)
            settings.setValue(QStringLiteral("File%1").arg(slot + 1), QString::fromStdString(files[slot]));
        settings.endGroup();
    }, error);
}

}  // namespace korvane
