/*
 * Macro manager: a plain-text editor beside Open, Save, Run, Clear and Close buttons. Text enters
 * through SetText, which records the bytes in loadedText_ and clears the modified flag. MacroText
 * returns those bytes until the document is edited, and after that the editor's text with CR LF
 * line ends in Latin-1. Save and Run first pass the text to CheckMacro with the prompter. A
 * successful open or save makes that file the default path and emits defaultMacroPathChanged. Run
 * accepts the dialog; Close rejects it.
 */
#include "operations/windows/MacroDlg.h"

#include "automation/Macro.h"
#include "image/Prompter.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QVBoxLayout>


namespace korvane {

namespace {

QFont EditorFont() {
    QFont font(QStringLiteral("Courier New"));
    // When Courier New resolves to a substitute that is not fixed-pitch, the system's fixed font
    // is used instead.
    if (!QFontInfo(font).fixedPitch()) font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(12);
    font.setWeight(QFont::Medium);
    return font;
}

QPushButton* Button(const QString& text, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setAccessibleName(text);
    // Without auto-default, a button does not become the default just by taking focus.
    button->setAutoDefault(false);
    return button;
}

}  // namespace

CMacroDlg::CMacroDlg(std::string defaultMacroPath, Prompter& prompter, QWidget* parent)
    : QDialog(parent),
      defaultMacroPath_(std::move(defaultMacroPath)),
      prompter_(prompter),
      editor_(new QPlainTextEdit(this)) {
    setWindowTitle(tr("Macro manager"));
    editor_->setFont(EditorFont());
    editor_->setAccessibleName(tr("Macro"));
    editor_->setTabChangesFocus(true);
    editor_->setLineWrapMode(QPlainTextEdit::NoWrap);
    editor_->setMinimumSize(320, 200);

    QPushButton* open = Button(tr("Open"), this);
    QPushButton* save = Button(tr("Save"), this);
    QPushButton* run = Button(tr("Run"), this);
    QPushButton* clear = Button(tr("Clear"), this);
    QPushButton* close = Button(tr("Close"), this);
    auto* buttons = new QVBoxLayout;
    // Top to bottom in this order; the stretch keeps them packed at the top.
    for (QPushButton* button : {open, save, run, clear, close}) buttons->addWidget(button);
    buttons->addStretch();
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(editor_, 1);
    layout->addLayout(buttons);

    connect(open, &QPushButton::clicked, this, &CMacroDlg::onOpen);
    connect(save, &QPushButton::clicked, this, &CMacroDlg::onSave);
    connect(run, &QPushButton::clicked, this, &CMacroDlg::onRun);
    connect(clear, &QPushButton::clicked, this, &CMacroDlg::onClear);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);

    std::string text;
    // Any failure to read the default file, a missing one included, silently shows the built-in
    // macro.
    SetText(ReadMacroFile(defaultMacroPath_, text) == MacroFileStatus::Ok ? text : std::string(kDefaultMacroText));
}

void CMacroDlg::SetText(const std::string& text) {
    loadedText_ = text;
    // Latin-1 turns each byte into the character with that code, one for one.
    editor_->setPlainText(QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())));
    // Cleared after setPlainText, so MacroText keeps returning loadedText_ until the user types.
    editor_->document()->setModified(false);
}

// The editor shows lines; a macro file separates them with CR LF. Until the user edits it,
// the text is the file's own bytes, so a file with other line ends is checked as it is.
std::string CMacroDlg::MacroText() const {
    // Example: a file with bare LF line ends comes back byte for byte while unedited.
    if (!editor_->document()->isModified()) return loadedText_;
    QString text = editor_->toPlainText();
    // Example: "A\nB" becomes "A\r\nB"; no CR LF is added after the last line unless the editor
    // text ends with a newline.
    text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return text.toLatin1().toStdString();
}

QString CMacroDlg::StartFolder() const {
    // An empty result lets the file dialog choose its own starting folder.
    if (defaultMacroPath_.empty()) return {};
    return QFileInfo(QString::fromStdString(defaultMacroPath_)).absolutePath();
}

bool CMacroDlg::OpenFile(const QString& path) {
    // Cleared first, so a failed read leaves both the editor and loadedText_ empty.
    SetText({});
    std::string text;
    // A file that is not there leaves the editor empty without a word; any other failure says why.
    const MacroFileStatus status = ReadMacroFile(path.toStdString(), text);
    if (status != MacroFileStatus::Ok && status != MacroFileStatus::CannotOpen)
        prompter_.ShowMessage(MacroFileMessage(status, path.toStdString()), MessageIcon::Error);
    // On failure the default path stays as it was and no signal is sent.
    if (status != MacroFileStatus::Ok) return false;
    SetText(text);
    defaultMacroPath_ = path.toStdString();
    emit defaultMacroPathChanged(path);
    return true;
}

bool CMacroDlg::SaveFile(const QString& path) {
    const std::string text = MacroText();
    // QSaveFile replaces the target only on commit, so a failed write leaves any old file as it
    // was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(text.data(), static_cast<qint64>(text.size())) != static_cast<qint64>(text.size()) ||
        !file.commit()) {
        prompter_.ShowMessage("Cannot save the macro file.", MessageIcon::Error);
        return false;
    }
    defaultMacroPath_ = path.toStdString();
    emit defaultMacroPathChanged(path);
    return true;
}

QString CMacroDlg::AskPath(bool save) {
    QFileDialog dialog(this, save ? tr("Save As") : tr("Open"), StartFolder(), tr("Txt Files (*.txt);;All Files (*)"));
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    // "txt" is appended only when the chosen name has no suffix.
    dialog.setDefaultSuffix(QStringLiteral("txt"));
    // Cancel or no selection gives an empty path, which the slots treat as doing nothing.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().constFirst();
}

void CMacroDlg::onOpen() {
    const QString path = AskPath(false);
    if (!path.isEmpty()) OpenFile(path);
}

void CMacroDlg::onSave() {
    // The check runs before the path is asked for; a failing check ends the save.
    if (!CheckMacro(MacroText(), prompter_)) return;
    const QString path = AskPath(true);
    if (!path.isEmpty()) SaveFile(path);
}

void CMacroDlg::onRun() {
    // The dialog closes as accepted only when the check passes.
    if (CheckMacro(MacroText(), prompter_)) accept();
}

void CMacroDlg::onClear() {
    editor_->clear();
    // Marked modified so MacroText returns the now-empty editor text, not the last loaded bytes.
    editor_->document()->setModified(true);
}

}  // namespace korvane
