#include "app/LockIndicators.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>

namespace korvane {
namespace {

constexpr int kPollMilliseconds = 250;

void Show(QLabel* pane, bool on) {
    pane->setText(on ? pane->accessibleName() : QString());
    pane->setAccessibleDescription(on ? QObject::tr("on") : QObject::tr("off"));
}

}  // namespace

CLockIndicators::CLockIndicators(QWidget* parent, std::filesystem::path ledsFolder)
    : QWidget(parent), ledsFolder_(std::move(ledsFolder)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    caps_ = AddPane(tr("CAP"));
    num_ = AddPane(tr("NUM"));
    scroll_ = AddPane(tr("SCRL"));
    Refresh();
    // Without lock LEDs (a remote display) there is nothing to follow.
    if (HasKeyboardLockLeds(ledsFolder_)) {
        auto* timer = new QTimer(this);
        connect(timer, &QTimer::timeout, this, &CLockIndicators::Refresh);
        timer->start(kPollMilliseconds);
    }
}

QLabel* CLockIndicators::AddPane(const QString& text) {
    auto* pane = new QLabel(this);
    pane->setAccessibleName(text);
    pane->setAlignment(Qt::AlignCenter);
    pane->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    pane->setFixedWidth(pane->fontMetrics().horizontalAdvance(text) + 2 * pane->frameWidth() + 6);
    layout()->addWidget(pane);
    return pane;
}

void CLockIndicators::Refresh() {
    const KeyboardLocks locks = ReadKeyboardLocks(ledsFolder_);
    Show(caps_, locks.capsLock);
    Show(num_, locks.numLock);
    Show(scroll_, locks.scrollLock);
}

}  // namespace korvane
