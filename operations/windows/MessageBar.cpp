/*
 * A dock widget mirrors the message log in a list, one item per line with its level's icon. The
 * constructor copies the log's present lines and then registers a listener. The destructor removes
 * the listener, so the log does not call into a destroyed bar. Each call passes either a new line
 * or null. LineAdded trims items from the front until the list matches the log, then appends the
 * new line. Copy comes from the Copy keys or the context menu; Clear goes through the log.
 */
#include "operations/windows/MessageBar.h"

#include "operations/MessageLog.h"
#include "operations/windows/Artwork.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QListWidget>
#include <QMenu>

namespace korvane {

CMessageBar::CMessageBar(CMessageLog& log, QWidget* parent)
    : QDockWidget(tr("Messages"), parent), log_(log), list_(new QListWidget(this)) {
    setObjectName(QStringLiteral("MessageBar"));
    setAllowedAreas(Qt::AllDockWidgetAreas);
    list_->setAccessibleName(tr("Messages"));
    list_->setIconSize({13, 13});
    list_->setUniformItemSizes(true);
    list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list_->setContextMenuPolicy(Qt::CustomContextMenu);
    setWidget(list_);

    // The array index is the level, and the array size is MsgMode + 1.
    for (int level = 0; level < static_cast<int>(levelIcons_.size()); ++level)
        levelIcons_[static_cast<std::size_t>(level)] = LevelIcon(level);
    list_->installEventFilter(this);

    // The existing lines are copied before the listener is set, so none is added twice.
    for (const LogLine& line : log_.Lines()) list_->addItem(NewItem(line));
    list_->scrollToBottom();
    log_.SetListener([this](const LogLine* added) { LineAdded(added); });
    connect(list_, &QWidget::customContextMenuRequested, this, &CMessageBar::showContextMenu);
}

CMessageBar::~CMessageBar() { log_.SetListener({}); }

QListWidgetItem* CMessageBar::NewItem(const LogLine& line) const {
    // at() throws for a level beyond the icon array.
    return new QListWidgetItem(levelIcons_.at(static_cast<std::size_t>(line.level)),
                               QString::fromLocal8Bit(line.text.c_str()));
}

// The log has already dropped its oldest lines; the list drops as many before it shows the new one.
void CMessageBar::LineAdded(const LogLine* line) {
    // Example: the log holds 100 lines including the new one and the list 100: kept = 99, one item
    // is dropped, and the new one brings it back to 100. With null, kept is the log's full size,
    // and nothing is appended.
    const std::size_t kept = log_.Lines().size() - (line ? 1 : 0);
    while (list_->count() > 0 && static_cast<std::size_t>(list_->count()) > kept) delete list_->takeItem(0);
    if (!line) return;
    list_->addItem(NewItem(*line));
    list_->scrollToBottom();
    // Only failure-level lines beep.
    if (line->level == MsgFailure) QApplication::beep();
}

void CMessageBar::copySelection() {
    QStringList lines;
    // With nothing selected, every line is copied.
    const bool all = list_->selectedItems().isEmpty();
    for (int row = 0; row < list_->count(); ++row) {
        const QListWidgetItem* item = list_->item(row);
        if (all || item->isSelected()) lines << item->text();
    }
    QGuiApplication::clipboard()->setText(lines.join(QLatin1Char('\n')));
}

bool CMessageBar::eventFilter(QObject* watched, QEvent* event) {
    const bool shortcut = event->type() == QEvent::ShortcutOverride;
    if (watched == list_ && (shortcut || event->type() == QEvent::KeyPress) &&
        static_cast<QKeyEvent*>(event)->matches(QKeySequence::Copy)) {
        // The ShortcutOverride is accepted so the keys arrive at the list as a KeyPress, which
        // does the copy.
        if (shortcut) {
            event->accept();  // a key of the list's own, not the window's shortcut
            return true;
        }
        copySelection();
        return true;
    }
    return QDockWidget::eventFilter(watched, event);
}

// The list is not touched here; it changes only through the log's listener.
void CMessageBar::clearLog() { log_.AddMessage({}, MsgClear); }

void CMessageBar::showContextMenu(const QPoint& pos) {
    QMenu menu(this);
    menu.addAction(tr("Copy"), this, &CMessageBar::copySelection);
    menu.addAction(tr("Clear"), this, &CMessageBar::clearLog);
    menu.addAction(tr("Save messages..."), this, &CMessageBar::saveMessagesRequested);
    // Blocks until the menu closes; pos is in viewport coordinates, hence the mapping.
    menu.exec(list_->viewport()->mapToGlobal(pos));
}

}  // namespace korvane
