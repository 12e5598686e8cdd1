#include "app/LockIndicators.h"

#include <QEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>

namespace korvane {
namespace {

bool IsLockKey(int key) { return key == Qt::Key_CapsLock || key == Qt::Key_NumLock || key == Qt::Key_ScrollLock; }

void Show(QLabel* pane, bool on) {
    pane->setText(on ? pane->accessibleName() : QString());
    pane->setAccessibleDescription(on ? QObject::tr("on") : QObject::tr("off"));
}

}  // namespace

CLockIndicators::CLockIndicators(QWidget* parent, std::unique_ptr<KeyboardLockReader> locks)
    : QWidget(parent), locks_(std::move(locks)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    caps_ = AddPane(tr("CAP"));
    num_ = AddPane(tr("NUM"));
    scroll_ = AddPane(tr("SCRL"));
    Refresh();
    // When the system cannot tell (no lock LEDs: a remote display) there is nothing to follow.
    if (locks_->CanTell()) {
        // A lock key goes to whichever widget has the focus: watch them all.
        qApp->installEventFilter(this);
        connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            if (state == Qt::ApplicationActive) Refresh();
        });
    }
}

bool CLockIndicators::eventFilter(QObject* watched, QEvent* event) {
    if ((event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) &&
        IsLockKey(static_cast<QKeyEvent*>(event)->key()))
        Refresh();
    return QWidget::eventFilter(watched, event);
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
    const KeyboardLocks locks = locks_->Read();
    Show(caps_, locks.capsLock);
    Show(num_, locks.numLock);
    Show(scroll_, locks.scrollLock);
}

}  // namespace korvane
