/*
 * Builds the about dialog: the program icon beside a version label, above a single OK button that
 * accepts the dialog.
 */
#include "operations/windows/AboutDlg.h"

#include "operations/windows/Artwork.h"

#include "KorvaneVersion.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace korvane {

// Every widget and layout here is given a Qt parent, directly or through its layout, so the dialog
// owns and deletes them.
CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent) {
    setWindowTitle(tr("About Korvane"));
    setWindowIcon(ProgramIcon());
    auto* icon = new QLabel(this);
    icon->setPixmap(ProgramIcon().pixmap(48, 48));
    icon->setAccessibleName(tr("Korvane"));
    auto* version = new QLabel(tr("Korvane Version %1").arg(QString::fromUtf8(kKorvaneVersion)), this);
    // Accessible names repeat the visible text so that screen readers announce it.
    version->setAccessibleName(version->text());
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    QPushButton* ok = buttons->button(QDialogButtonBox::Ok);
    ok->setText(tr("OK"));
    ok->setAccessibleName(ok->text());
    // OK is the default button, so Enter accepts the dialog.
    ok->setDefault(true);

    auto* top = new QHBoxLayout;
    top->addWidget(icon);
    top->addSpacing(12);
    // Stretch factor 1 gives the version label any spare width.
    top->addWidget(version, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(buttons);
    // SetFixedSize holds the dialog at its layout's size hint, so it cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // Only accepted is connected, because the box holds no other button.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
}

}  // namespace korvane
