#pragma once

#include "app/DocumentSession.h"
#include "app/RecoveryCopies.h"

#include <QObject>

#include <functional>
#include <memory>

class QTimer;
class QWidget;

namespace korvane {

class CFileView;

// The window's side of the recovery copies: follows the open image's changes and a timer and
// does what CRecoveryPolicy says, so that unsaved work is on disk a few seconds after it was
// made, board runs or not: a write or verify only reads the buffers, and while a read fills
// them the copy is made of the image as it was when the read began. At start-up it offers the
// copies an earlier run left behind.
class CRecoveryKeeper final : public QObject {
    Q_OBJECT
public:
    // Well inside the five seconds a change may wait, writing included.
    static constexpr int kDelayMs = 4000;

    CRecoveryKeeper(CDocumentSession& session, CRecoveryFolder folder, QObject* parent = nullptr);

    const CRecoveryFolder& Folder() const { return folder_; }
    const CRecoveryPolicy& Policy() const { return policy_; }

    // The open image's view: its edits, a read's values and a save come through it.
    void Watch(CFileView* view);
    // The user settled the changes (saved them or answered No): the copy goes.
    void SettledByUser();
    // The window ends without a question: what is unsaved is written now and kept. Failed with
    // a text that names the folder and the reason.
    FileResult EndQuietly();

    // First removes what a kill left in the folder. Then asks about each copy, newest first:
    // "Recover" opens it through `open` (false when it was not opened: the copy stays),
    // "Discard" removes it. A copy that cannot be used is reported with the choice to delete it
    // or keep it; an entry that is no copy is named in the log and left alone. Once one is open
    // the rest wait for the next start: one image is open at a time.
    using Opener = std::function<bool(std::unique_ptr<CHexDoc>, const RecoveryInfo&)>;
    void OfferCopies(QWidget* parent, Prompter& prompter, const Opener& open);

public slots:
    void Changed();

signals:
    // A copy could not be written; said once until a write succeeds again.
    void problem(const QString& text);

private:
    RecoveryState State() const;
    FileResult Do(RecoveryStep step);

    CDocumentSession& session_;
    CRecoveryFolder folder_;
    CRecoveryPolicy policy_;
    QTimer* timer_;
    bool failing_ = false;
};

}  // namespace korvane
