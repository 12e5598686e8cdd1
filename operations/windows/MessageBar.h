#pragma once

#include "operations/LogLine.h"

#include <QDockWidget>
#include <QIcon>

#include <array>

class QListWidget;
class QListWidgetItem;
class QPoint;

namespace korvane {

class CMessageLog;

// The docking bar that shows the message log, one line per message with its level's icon.
// It follows the log through the log's listener, so the list always holds the log's lines.
class CMessageBar : public QDockWidget {
    Q_OBJECT
public:
    CMessageBar(CMessageLog& log, QWidget* parent);
    ~CMessageBar() override;

    QSize sizeHint() const override { return {400, 120}; }
    QListWidget* List() const { return list_; }

public slots:
    void copySelection();  // the selected lines, or every line when none is selected
    void clearLog();

signals:
    void saveMessagesRequested();  // "Save messages..." in the context menu

protected:
    // The Copy keys in the list copy its lines, before the window's own Copy takes them.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void LineAdded(const LogLine* line);
    void showContextMenu(const QPoint& pos);
    QListWidgetItem* NewItem(const LogLine& line) const;

    CMessageLog& log_;
    QListWidget* list_;
    std::array<QIcon, MsgMode + 1> levelIcons_;  // drawn once, shared by every line
};

}  // namespace korvane
