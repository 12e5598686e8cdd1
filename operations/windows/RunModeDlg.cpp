/*
 * A modeless window shows the run-mode picture and an Exit button. Exit, Escape and the close box
 * only emit exitRequested, and the window does not hide itself. ExitButton swaps between its two
 * pictures on press and release.
 */
#include "operations/windows/RunModeDlg.h"

#include "operations/windows/Artwork.h"

#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace korvane {

namespace {

// The Exit button shows its pressed picture while it is held down.
class ExitButton : public QPushButton {
public:
    ExitButton(const QString& text, QWidget* parent) : QPushButton(text, parent) {
        setIcon(ExitIcon(false));
        setIconSize({32, 32});
        // Each press and release redraws the icon, so the pressed picture lasts only while the
        // button is held.
        connect(this, &QPushButton::pressed, this, [this] { setIcon(ExitIcon(true)); });
        connect(this, &QPushButton::released, this, [this] { setIcon(ExitIcon(false)); });
    }
};

}  // namespace

CRunMode::CRunMode(QWidget* parent) : QDialog(parent) {
    setWindowTitle(tr("RUN MODE"));
    setWindowIcon(ProgramIcon());
    setModal(false);
    auto* picture = new QLabel(this);
    picture->setPixmap(RunModePicture());
    picture->setAlignment(Qt::AlignCenter);
    picture->setAccessibleName(tr("Run mode"));
    auto* exit = new ExitButton(tr("Exit"), this);
    exit->setAccessibleName(exit->text());
    // As the default button, Exit also answers Enter.
    exit->setDefault(true);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(picture);
    layout->addWidget(exit, 0, Qt::AlignHCenter);
    connect(exit, &QPushButton::clicked, this, &CRunMode::exitRequested);
}

// QDialog::reject is not called, so the window stays shown until something else hides it.
void CRunMode::reject() { emit exitRequested(); }

}  // namespace korvane
