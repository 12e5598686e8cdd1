/*
 * Declares the about dialog, which its constructor builds entirely.
 */
#pragma once

#include <QDialog>

namespace korvane {

class CAboutDlg : public QDialog {
    Q_OBJECT
public:
    explicit CAboutDlg(QWidget* parent);
};

}  // namespace korvane
