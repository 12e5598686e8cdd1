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
    return {session_.HasDocument(), session_.IsModified(), folder_.KeyFor(session_.Path())};
}

void CRecoveryKeeper::Watch(CFileView* view) {
    // A save shows as a refresh, an edit or a read as a change of the modified mark.
    connect(view, &CFileView::modifiedChanged, this, &CRecoveryKeeper::Changed);
    connect(view, &CFileView::imageChanged, this, &CRecoveryKeeper::Changed);
    Changed();
}

void CRecoveryKeeper::Changed() { Do(policy_.Changed(State())); }

void CRecoveryKeeper::SettledByUser() { Do(policy_.SettledByUser()); }

void CRecoveryKeeper::EndQuietly() { Do(policy_.EndingQuietly(State())); }

void CRecoveryKeeper::Do(RecoveryStep step) {
    switch (step) {
    case RecoveryStep::None: return;
    case RecoveryStep::Arm:
        if (!timer_->isActive()) timer_->start();
        return;
    case RecoveryStep::Remove:
        timer_->stop();
        if (policy_.WrittenKey()) folder_.Remove(*policy_.WrittenKey());
        policy_.Removed();
        return;
    case RecoveryStep::Write: {
        timer_->stop();
        // The worker may be filling the buffers: written once the run is over. A run that goes on
        // past the end of the window leaves the copy written before it.
        if (busy_ && busy_()) {
            if (policy_.Changed(State()) == RecoveryStep::Arm) timer_->start();
            return;
        }
        const RecoveryState state = State();
        RecoveryInfo info;
        info.original = session_.Path();
        if (info.original.empty()) info.title = session_.ShortName();
        const FileResult written = folder_.Write(state.key, *session_.Document(), info, std::time(nullptr));
        if (!written.IsOk()) {
            if (!failing_)
                emit problem(tr("The recovery copy of %1 cannot be written: %2")
                                 .arg(QString::fromStdString(info.Name()), QString::fromStdString(written.message)));
            failing_ = true;
            return;
        }
        failing_ = false;
        if (const auto stale = policy_.Written(state.key)) folder_.Remove(*stale);
        return;
    }
    }
}

void CRecoveryKeeper::OfferCopies(QWidget* parent, Prompter& prompter, const Opener& open) {
    for (const RecoveryOffer& offer : folder_.Offers()) {
        if (!offer.problem.empty()) {
            prompter.ShowMessage(offer.problem + " It is kept in " + folder_.Path().string() + ".",
                                 MessageIcon::Warning);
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
        if (const FileResult loaded = folder_.Load(offer, *doc); !loaded.IsOk()) {
            prompter.ShowMessage(loaded.message + " It is kept in " + folder_.Path().string() + ".",
                                 MessageIcon::Warning);
            continue;
        }
        if (!open(std::move(doc), offer.info)) return;
        // The open image's own copy now; rewritten under the same name as the keeper follows it.
        policy_.Adopted(offer.key);
        return;
    }
}

}  // namespace korvane
