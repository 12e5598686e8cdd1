#pragma once

#include <QDialog>
#include <QString>

#include <string>

class QPlainTextEdit;

namespace korvane {

class Prompter;

// The Macro Manager: edits, opens, saves and checks a macro; Run closes it with OK so that
// the frame runs MacroText().
class CMacroDlg : public QDialog {
    Q_OBJECT
public:
    // Starts with the default macro file, or the built-in macro when it cannot be read.
    CMacroDlg(std::string defaultMacroPath, Prompter& prompter, QWidget* parent);

    // The macro as its file holds it: lines end with CR LF. A file shown unchanged keeps its
    // own bytes.
    std::string MacroText() const;

    // The buttons' work once a file is chosen; false when nothing was read or written.
    bool OpenFile(const QString& path);
    bool SaveFile(const QString& path);

signals:
    void defaultMacroPathChanged(const QString& path);

private slots:
    void onOpen();
    void onSave();
    void onRun();
    void onClear();

private:
    void SetText(const std::string& text);
    QString StartFolder() const;
    QString AskPath(bool save);

    std::string defaultMacroPath_;
    Prompter& prompter_;
    QPlainTextEdit* editor_;
    std::string loadedText_;  // the bytes shown while the editor is unchanged
};

}  // namespace korvane
