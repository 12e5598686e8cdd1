#pragma once

#include "operations/TransferRate.h"

#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;

namespace korvane {

struct ProgressModel;

// The modeless progress window of a read, write or verify; it shows what the model says.
class CProgressDlg : public QDialog {
    Q_OBJECT
public:
    explicit CProgressDlg(QWidget* parent);

    // Every line, the bar, the Hide button's state and the visibility follow the model.
    void Show(const ProgressModel& model);

signals:
    void stopRequested();
    void hideRequested();

public slots:
    // Escape and the close box count as Hide, and do nothing while Hide is disabled.
    void reject() override;

private:
    QLabel* title_;
    QLabel* count_;
    QLabel* rateLine_;
    QProgressBar* bar_;
    QPushButton* stop_;
    QPushButton* hide_;
    QLabel* status_;
    TransferRate rate_;
};

}  // namespace korvane
