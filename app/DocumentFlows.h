#pragma once

#include "app/DocumentSession.h"
#include "app/RecentFileList.h"
#include "operations/DeviceBarModel.h"
#include "operations/LogLine.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace korvane {

// What the document rules need from the window: its own dialogs and displays.
class DocumentWindow {
public:
    virtual ~DocumentWindow() = default;
    // A run or a modal dialog works on the open image: it must not be replaced now.
    virtual bool ImageInUse() const = 0;
    // The Save As dialog: the chosen name, or nothing when cancelled.
    virtual std::optional<std::filesystem::path> AskSaveAsPath(const std::string& suggestedName) = 0;
    // The image's window goes before its image does, and comes once there is one.
    virtual void HideDocument() = 0;
    virtual void ShowDocument() = 0;
    // The image is gone (closed, or about to be replaced): what followed it settles.
    virtual void DocumentClosed() = 0;
    // Saved: the views take the saved state as their unchanged one.
    virtual void DocumentSaved() = 0;
    // The file to watch for changes on disk; empty for none.
    virtual void WatchFile(const std::filesystem::path& path) = 0;
    // The recent files changed: to be kept in the settings and shown in the File menu.
    virtual void RecentFilesChanged() = 0;
};

// What a change of the open file on disk leads to.
enum class DiskChangeStep {
    Ignore,    // not the open file, not readable now, or the content we already have
    Later,     // a run or a dialog has the image: looked at again when it is over
    Ask,       // the question first
    Reload,    // at once: nothing unsaved, and the settings say so
};

// The rule alone: the image has unsaved changes, or the settings do not reload by themselves.
DiskChangeStep DecideDiskChange(bool openFile, bool inUse, bool sameContent, bool modified, bool reloadByItself);

// The question before a reload.
std::string DiskChangeQuestion(const std::string& path, bool modified);

// The file dialogs keep the filter last left selected ("FilterIndex", counted from 1), whether
// they end with OK or Cancel. The filter to select when a dialog of `count` filters opens: the
// remembered one's position, or nothing when it names none of them.
std::optional<int> RememberedFilter(std::int32_t filterIndex, int count);
// What "FilterIndex" keeps of the position left selected (-1, none: 0).
std::int32_t FilterIndexOf(int selected);

// A drop opens one local .hex or .bin file; anything else is refused. Each entry is a dropped
// item's local path, empty for one that is not a local file.
std::optional<std::string> DroppedImageFile(const std::vector<std::string>& localPaths);

// The document rules of the window: New, Open, Save, Close with the "Save changes to NAME?"
// question, a later start's hand-over, drops, the recent files, and changes of the open file on
// disk. Questions go through the prompter; the window shows what these decide.
class CDocumentFlows {
public:
    CDocumentFlows(CDocumentSession& session, const CDeviceBarModel& bar, COptions& options, CRecentFileList& recent,
                   Prompter& prompter, DocumentWindow& window)
        : session_(session), bar_(bar), options_(options), recent_(recent), prompter_(prompter), window_(window) {}

    // "Save changes to NAME?": Yes saves (false when that fails or is cancelled), No goes on,
    // Cancel stops. True at once when nothing is unsaved.
    bool SaveModified();
    bool Save();  // under its path, else as Save As
    bool SaveAs();
    bool SaveTo(const std::filesystem::path& path);

    // A blank image of the bar's device, without a question (Read Device asks itself); nothing,
    // said why, while the bar shows no device of the table.
    CHexDoc* NewImage();
    void New();    // File > New: the question, then a blank image
    void Close();  // without a question
    void CloseAsked();  // File > Close

    // File > Open: the question once, before the file is chosen; a cancelled choice keeps the image.
    bool OpenChosen(const std::function<std::optional<std::filesystem::path>()>& choose);
    // A file named from outside the dialog (a later start, a drop, a recent file, korvane FILE):
    // refused with a message while the image is in use, then the question, then the file.
    bool Open(const std::filesystem::path& path);
    // A recovered image: the question for the open one first, then it opens as it was, under
    // its original path (none for an untitled image).
    bool Recover(std::unique_ptr<CHexDoc> doc, const std::filesystem::path& path);

    // Edit > Compare with file: the file, loaded for the image's device, marks the image's cells
    // as a verify would; the image's values stay. The log line (the count, or why nothing was
    // compared while a run or a dialog has the image) and whether cells were marked; nothing
    // when there is no image or the file did not load (the reader said why).
    struct Comparison {
        LogLine line;
        bool marked = false;
    };
    std::optional<Comparison> CompareWith(const std::filesystem::path& path);

    // The watched file changed on disk, or a run that had the image is over.
    void FileChanged(const std::filesystem::path& path);
    void RunEnded();
    // The content the open file had when last loaded or saved (read again when not given).
    void Watch(const std::string& content = {});

private:
    bool Load(const std::filesystem::path& path);
    void RememberRecent(const std::string& path, bool opened);

    CDocumentSession& session_;
    const CDeviceBarModel& bar_;
    COptions& options_;
    CRecentFileList& recent_;
    Prompter& prompter_;
    DocumentWindow& window_;
    std::string watchedContent_;
    bool changedWhileInUse_ = false;
};

}  // namespace korvane
