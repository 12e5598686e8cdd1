#pragma once

#include "config/ConfigEditor.h"

#include <QDialog>

#include <map>
#include <vector>

class QAbstractButton;
class QButtonGroup;
class QLabel;
class QPushButton;

namespace korvane {

// The modal dialog of any configuration-word editor, built from the editor's bit map: a group
// box per radio group, the check boxes in one box, the word as OK would store it, OK and
// Cancel. The editor holds every state; the widgets show it after each click. OK stores the
// word through the editor; Cancel and Escape store nothing.
class ConfigDialog final : public QDialog {
    Q_OBJECT

public:
    explicit ConfigDialog(ConfigEditor editor, QWidget* parent = nullptr);

    const ConfigEditor& Editor() const { return editor_; }
    QAbstractButton* Button(int id) const;  // null when the editor has no such control
    QPushButton* OkButton() const { return ok_; }
    QString WordText() const;

public slots:
    void accept() override;

private:
    void BuildControls();
    QAbstractButton* AddButton(int id, QAbstractButton* button);
    void OnClicked(int id);
    void ShowEditor();

    ConfigEditor editor_;
    std::map<int, QAbstractButton*> buttons_;
    std::vector<QButtonGroup*> groups_;  // one per radio group; owned by the dialog
    QLabel* word_ = nullptr;
    QPushButton* ok_ = nullptr;
};

}  // namespace korvane
