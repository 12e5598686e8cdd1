/*
 * Carries out the window's document rules over a CDocumentSession, asking through the prompter and
 * telling the window through DocumentWindow what to show. Paths that replace the image go through
 * SaveModified first, then Close, which hides the view, closes the session and clears the watch,
 * before the new, loaded or recovered image is shown. After each load, save or reload, Watch keeps
 * the file's bytes, so FileChanged can ignore a notification whose content is unchanged. A change
 * that comes while a run or a dialog holds the image is put off until RunEnded.
 */
#include "app/DocumentFlows.h"

#include "image/DocumentFile.h"
#include "image/ImageCompare.h"
#include "operations/NotificationTexts.h"
#include "platform/SmallFile.h"

#include <QCoreApplication>

#include <algorithm>
#include <cctype>

namespace korvane {
namespace {

// The window's texts, translated as its widgets' are; %1 is the image or file named.
std::string Text(const char* text, const std::string& name = {}) {
    // The context matches the QT_TRANSLATE_NOOP markers below, so these texts are translated under
    // CDocumentFlows.
    QString translated = QCoreApplication::translate("CDocumentFlows", text);
    // Only a given name fills %1; a text called without a name keeps its %1 untouched.
    if (!name.empty()) translated = translated.arg(QString::fromStdString(name));
    return translated.toStdString();
}

// More than any image file the window opens whole.
constexpr std::uint64_t kWatchedFileLimit = 16 * 1024 * 1024;

// The whole file, or nothing when it cannot be read now (gone, half written, or put in the
// open file's place as a FIFO or a device, which is never waited on).
std::optional<std::string> ReadWhole(const std::filesystem::path& path) {
    std::string content, error;
    // Any status other than Ok, including a file over the 16 MiB limit, gives nothing, and the
    // error text is dropped.
    if (platform::ReadSmallFile(path.string(), kWatchedFileLimit, content, error) != platform::SmallFileStatus::Ok)
        return std::nullopt;
    return content;
}

std::string Lower(std::string text) {
    // Passing the byte as unsigned char keeps values above 127 from reaching tolower as negatives,
    // which would be undefined behaviour.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

}  // namespace

DiskChangeStep DecideDiskChange(bool openFile, bool inUse, bool sameContent, bool modified, bool reloadByItself) {
    if (!openFile) return DiskChangeStep::Ignore;
    if (inUse) return DiskChangeStep::Later;
    if (sameContent) return DiskChangeStep::Ignore;
    // Unsaved changes always ask. With nothing unsaved, the reload setting chooses between asking
    // and reloading at once. An image in use defers the change even when the content looks the
    // same.
    return modified || !reloadByItself ? DiskChangeStep::Ask : DiskChangeStep::Reload;
}

std::string DiskChangeQuestion(const std::string& path, bool modified) {
    return modified ? Text(QT_TRANSLATE_NOOP("CDocumentFlows", "%1 has changed on disk. Reload it and lose your changes?"), path)
                    : Text(QT_TRANSLATE_NOOP("CDocumentFlows", "%1 has changed on disk. Reload it?"), path);
}

std::optional<int> RememberedFilter(std::int32_t filterIndex, int count) {
    // FilterIndex counts from 1, so 0 or anything past the count selects nothing. For 3 filters, 3
    // gives position 2 and 4 gives nothing.
    if (filterIndex < 1 || filterIndex > count) return std::nullopt;
    return static_cast<int>(filterIndex - 1);
}

// This is the inverse of RememberedFilter: position 0 is kept as 1, and -1 (none selected) as 0.
std::int32_t FilterIndexOf(int selected) { return selected >= 0 ? selected + 1 : 0; }

std::optional<std::string> DroppedImageFile(const std::vector<std::string>& localPaths) {
    // More than one item, or an item that is not a local file, is refused.
    if (localPaths.size() != 1 || localPaths.front().empty()) return std::nullopt;
    // The extension is compared in lower case, so FILE.HEX counts as .hex.
    const std::string extension = Lower(std::filesystem::path(localPaths.front()).extension().string());
    if (extension != ".hex" && extension != ".bin") return std::nullopt;
    return localPaths.front();
}

bool CDocumentFlows::SaveModified() {
    if (!session_.IsModified()) return true;
    switch (prompter_.AskYesNoCancel(Text(QT_TRANSLATE_NOOP("CDocumentFlows", "Save changes to %1?"), session_.Name()),
                                     MessageIcon::Question)) {
    // Yes returns the result of the save, so a failed save or a cancelled Save As also stops
    // whatever asked.
    case Answer::Yes: return Save();
    case Answer::No: return true;
    case Answer::Cancel: break;
    }
    return false;
}

bool CDocumentFlows::Save() { return session_.Path().empty() ? SaveAs() : SaveTo(session_.Path()); }

bool CDocumentFlows::SaveAs() {
    const std::optional<std::filesystem::path> path = window_.AskSaveAsPath(session_.ShortName());
    // The filter is set back to the first one whether or not the dialog was cancelled.
    options_.filterIndex = 1;
    return path && SaveTo(*path);
}

bool CDocumentFlows::SaveTo(const std::filesystem::path& path) {
    CHexDoc* image = session_.Document();
    if (!image) return false;
    // A binary image has no layout of its own: written as HEX it takes the bar's device, as a
    // HEX file opened now would, and keeps it once the file holds that layout.
    const bool givenDevice = !image->Device() && IsHexFileName(path) && bar_.SelectedChip();
    // givenDevice records that the device was set here, so a failed save can take it back.
    if (givenDevice) image->SetDevice(bar_.SelectedChip());
    const FileResult saved = session_.Save(path);
    if (!saved.IsOk()) {
        // The image goes back to having no device, as it was before the attempt.
        if (givenDevice) image->SetDevice(nullptr);
        return false;
    }
    // Watching the saved bytes keeps this write from being seen later as a change on disk.
    RememberRecent(session_.Path().string(), true);
    window_.DocumentSaved();
    Watch(saved.content);
    return true;
}

CHexDoc* CDocumentFlows::NewImage() {
    const CHIPINFO* device = bar_.SelectedChip();
    // This is checked before Close, so a missing device leaves the open image untouched.
    if (!device) {
        prompter_.ShowMessage(Text(QT_TRANSLATE_NOOP("CDocumentFlows", "No device is chosen: choose one in the Settings "
                                                                       "bar for the new image.")),
                              MessageIcon::Error);
        return nullptr;
    }
    // Close asks nothing; New asks through SaveModified before calling this.
    Close();
    session_.New(*device);
    window_.ShowDocument();
    return session_.Document();
}

void CDocumentFlows::New() {
    if (SaveModified()) NewImage();
}

void CDocumentFlows::Close() {
    window_.HideDocument();
    session_.Close();
    window_.DocumentClosed();
    Watch();
}

void CDocumentFlows::CloseAsked() {
    if (SaveModified()) Close();
}

bool CDocumentFlows::OpenChosen(const std::function<std::optional<std::filesystem::path>()>& choose) {
    // The question comes before the chooser, so Cancel never shows the dialog. A cancelled chooser
    // returns false with the image still open.
    if (!SaveModified()) return false;
    const std::optional<std::filesystem::path> path = choose();
    return path && Load(*path);
}

bool CDocumentFlows::Open(const std::filesystem::path& path) {
    // A file handed over by a second start may come while a dialog or a run holds the image.
    if (window_.ImageInUse()) {
        prompter_.ShowMessage(Text(QT_TRANSLATE_NOOP("CDocumentFlows",
                                                      "%1 was not opened: the open image is in use. Finish the board "
                                                      "operation or close the dialog, then open it again."),
                                   path.string()),
                              MessageIcon::Warning);
        return false;
    }
    // SaveModified runs only when the image is free, and Load only when the question was not
    // cancelled.
    return SaveModified() && Load(path);
}

bool CDocumentFlows::Recover(std::unique_ptr<CHexDoc> doc, const std::filesystem::path& path) {
    if (!SaveModified()) return false;
    // Close clears the watch; Watch after Adopt reads the file under the recovered path, or
    // watches nothing for an untitled image.
    Close();
    session_.Adopt(std::move(doc), path);
    window_.ShowDocument();
    Watch();
    return true;
}

bool CDocumentFlows::Load(const std::filesystem::path& path) {
    // The old image is closed before the open, so a file that fails to load leaves the old image
    // closed.
    Close();
    const FileResult result = session_.Open(path, bar_.SelectedChip());
    const bool opened = result.IsOk();
    if (opened) window_.ShowDocument();
    // Watch runs on success and failure alike: it watches the session's path, or clears the watch
    // when there is none.
    Watch(result.content);
    // A file that failed to open is removed from the recent list; an opened one is added under the
    // session's path.
    RememberRecent(opened ? session_.Path().string() : path.string(), opened);
    return opened;
}

std::optional<CDocumentFlows::Comparison> CDocumentFlows::CompareWith(const std::filesystem::path& path) {
    CHexDoc* image = session_.Document();
    if (!image) return std::nullopt;
    // The worker marks the same cells during a run.
    if (window_.ImageInUse())
        return Comparison{{Text(QT_TRANSLATE_NOOP("CDocumentFlows", "%1 was not compared: a board operation is "
                                                                    "using the image. Compare it again when the "
                                                                    "operation is over."),
                                path.string()),
                           MsgError},
                          false};
    CHexDoc file;
    // The file is loaded for the image's device; on failure the reader has already said why
    // through the prompter.
    if (!LoadDocument(file, path, image->Device(), prompter_).IsOk()) return std::nullopt;
    return Comparison{VerifyCountLine(CompareWithFileImage(*image, file, !IsHexFileName(path))), true};
}

void CDocumentFlows::RememberRecent(const std::string& path, bool opened) {
    if (opened) recent_.Add(path);
    else recent_.Remove(path);
    window_.RecentFilesChanged();
}

void CDocumentFlows::Watch(const std::string& content) {
    // Cleared first, so a session without a file never keeps old bytes to compare with.
    watchedContent_.clear();
    if (!session_.HasDocument() || session_.Path().empty()) {
        window_.WatchFile({});
        return;
    }
    // The load or save that just happened usually has the bytes already.
    watchedContent_ = !content.empty() ? content : ReadWhole(session_.Path()).value_or(std::string());
    window_.WatchFile(session_.Path());
}

void CDocumentFlows::FileChanged(const std::filesystem::path& path) {
    const bool openFile = session_.HasDocument() && path == session_.Path();
    // Content is read only for the open file. A read that fails counts as the same content, so a
    // half-written file is ignored until a later notification.
    const std::optional<std::string> content = openFile ? ReadWhole(path) : std::nullopt;
    const bool same = !content || *content == watchedContent_;
    switch (DecideDiskChange(openFile, window_.ImageInUse(), same, session_.IsModified(), options_.reloadChangedFile)) {
    case DiskChangeStep::Ignore: return;
    case DiskChangeStep::Later: changedWhileInUse_ = true; return;
    case DiskChangeStep::Ask:
        // The new bytes are kept before the question, so answering No does not bring the question
        // back for the same content.
        watchedContent_ = *content;
        if (!prompter_.AskYesNo(DiskChangeQuestion(path.string(), session_.IsModified()), MessageIcon::Question))
            return;
        break;
    case DiskChangeStep::Reload: watchedContent_ = *content; break;
    }
    // A file that does not load (a build still writing it) leaves the image open as it was.
    window_.HideDocument();
    // The view is hidden while the session reloads and shown again whether the reload worked or
    // not.
    const FileResult reloaded = session_.Reload();
    window_.ShowDocument();
    // Watch takes the reloaded bytes, or reads the file again when the reload gave none.
    Watch(reloaded.content);
}

void CDocumentFlows::RunEnded() {
    const bool look = changedWhileInUse_ && session_.HasDocument();
    // Cleared before FileChanged, which sets it again if the image is still in use.
    changedWhileInUse_ = false;
    if (look) FileChanged(session_.Path());
}

}  // namespace korvane
