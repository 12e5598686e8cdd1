/*
 * Follows the open image through its view and a single-shot timer. Each event builds a
 * RecoveryState from the session, asks CRecoveryPolicy for a step, and Do carries that step out
 * against the CRecoveryFolder. Do then reports the result back to the policy through Written or
 * Removed, so the policy always knows which copy is on disk. At start-up OfferCopies first clears
 * what a kill left, then goes through the folder's copies one by one.
 */
#include "app/RecoveryKeeper.h"

#include "editor/FileView.h"

#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <ctime>

namespace korvane {

CRecoveryKeeper::CRecoveryKeeper(CDocumentSession& session, CRecoveryFolder folder, QObject* parent)
    : QObject(parent), session_(session), folder_(std::move(folder)), timer_(new QTimer(this)) {
    timer_->setSingleShot(true);
    timer_->setInterval(kDelayMs);
    connect(timer_, &QTimer::timeout, this, [this] { Do(policy_.TimerFired(State())); });
}

RecoveryState CRecoveryKeeper::State() const {
    // The key is worked out from the session's path on each call, so a save under a new name gives
    // a new key. Written then hands back the old key so its copy can be removed.
    return {session_.HasDocument(), session_.IsModified(), folder_.KeyFor(session_.Path())};
}

void CRecoveryKeeper::Watch(CFileView* view) {
    // A save shows as a refresh, an edit or a read as a change of the modified mark.
    connect(view, &CFileView::modifiedChanged, this, &CRecoveryKeeper::Changed);
    connect(view, &CFileView::imageChanged, this, &CRecoveryKeeper::Changed);
    // Called once here so that an image already open and modified is followed at once, without
    // waiting for the view's first signal.
    Changed();
}

void CRecoveryKeeper::Changed() { Do(policy_.Changed(State())); }

void CRecoveryKeeper::SettledByUser() { Do(policy_.SettledByUser()); }

FileResult CRecoveryKeeper::EndQuietly() { return Do(policy_.EndingQuietly(State())); }

FileResult CRecoveryKeeper::Do(RecoveryStep step) {
    switch (step) {
    case RecoveryStep::None: break;
    case RecoveryStep::Arm:
        // A running timer is left alone, so later edits do not push the write back: the copy
        // follows the first unwritten change within kDelayMs.
        if (!timer_->isActive()) timer_->start();
        break;
    case RecoveryStep::Remove:
        // Stopped first so that a pending write cannot fire after the copy is gone and bring it
        // back.
        timer_->stop();
        if (policy_.WrittenKey()) folder_.Remove(*policy_.WrittenKey());
        // Called even when nothing was written, so that any pending state is cleared as well.
        policy_.Removed();
        break;
    case RecoveryStep::Write: {
        timer_->stop();
        // Taken once, so that the key the copy is written under is the same key the policy is told
        // about.
        const RecoveryState state = State();
        RecoveryInfo info;
        info.original = session_.Path();
        if (info.original.empty()) info.title = session_.ShortName();
        // A read is filling the buffers: what is unsaved is the image from before it.
        const std::optional<CHexDoc> beforeRead = session_.Document()->ImageBeforeRead();
        const CHexDoc& image = beforeRead ? *beforeRead : *session_.Document();
        const FileResult written = folder_.Write(state.key, image, info, std::time(nullptr));
        if (!written.IsOk()) {
            const QString text = tr("The unsaved changes to %1 cannot be kept in %2: %3")
                                     .arg(QString::fromStdString(info.Name()),
                                          QString::fromStdString(folder_.Path().string()),
                                          QString::fromStdString(written.message));
            // failing_ limits the signal to the first failure in a row; EndQuietly still gets the
            // full text every time. The policy is not told, so its written key stays as it was.
            if (!failing_) emit problem(text);
            failing_ = true;
            return FileResult::Failed(text.toStdString());
        }
        failing_ = false;
        // The old copy goes only once the new one is on disk, so at every moment one whole copy
        // exists.
        if (const auto stale = policy_.Written(state.key)) folder_.Remove(*stale);
        break;
    }
    }
    return FileResult::Ok();
}

void CRecoveryKeeper::OfferCopies(QWidget* parent, Prompter& prompter, const Opener& open) {
    // Runs before the listing, so half-written files and copies no note names are never offered.
    folder_.RemoveLeftovers();
    for (const RecoveryOffer& offer : folder_.Offers()) {
        if (offer.stray) {
            // Stray entries are only reported; their key is never passed to Remove.
            emit problem(QString::fromStdString(offer.problem));
            continue;
        }
        if (!offer.problem.empty()) {
            QMessageBox box(QMessageBox::Warning, tr("Korvane"),
                            QString::fromStdString(offer.problem) + QLatin1Char(' ') +
                                tr("Delete it, or keep it in %1?").arg(QString::fromStdString(folder_.Path().string())),
                            QMessageBox::NoButton, parent);
            QPushButton* remove = box.addButton(tr("Delete"), QMessageBox::DestructiveRole);
            QPushButton* keep = box.addButton(tr("Keep"), QMessageBox::RejectRole);
            box.setDefaultButton(keep);
            box.setEscapeButton(keep);
            box.exec();
            if (box.clickedButton() == remove) folder_.Remove(offer.key);
            // Neither answer (the window was ended meanwhile): the rest wait for the next start.
            if (box.clickedButton() == nullptr) return;
            continue;
        }
        QMessageBox box(QMessageBox::Question, tr("Korvane"), QString::fromStdString(RecoveryQuestion(offer.info)),
                        QMessageBox::NoButton, parent);
        QPushButton* recover = box.addButton(tr("Recover"), QMessageBox::AcceptRole);
        QPushButton* discard = box.addButton(tr("Discard"), QMessageBox::DestructiveRole);
        box.setDefaultButton(recover);
        box.exec();
        // Neither answer (the window was ended meanwhile): the copy waits for the next start.
        if (box.clickedButton() == discard) {
            folder_.Remove(offer.key);
            continue;
        }
        if (box.clickedButton() != recover) return;
        auto doc = std::make_unique<CHexDoc>();
        // A copy that fails to load stays in the folder, and the next offer is asked about.
        if (const FileResult loaded = folder_.Load(offer, *doc); !loaded.IsOk()) {
            prompter.ShowMessage(loaded.message + " It is kept in " + folder_.Path().string() + ".",
                                 MessageIcon::Warning);
            continue;
        }
        // When the opener declines, the copy is left in place and the remaining offers are not
        // asked about.
        if (!open(std::move(doc), offer.info)) return;
        // The open image's own copy now; rewritten under the same name as the keeper follows it.
        policy_.Adopted(offer.key);
        return;
    }
}

}  // namespace korvane
