#include "operations/windows/ProgressDlg.h"

#include "operations/ProgressModel.h"
#include "operations/windows/Artwork.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>

namespace korvane {

namespace {

QLabel* Line(const QString& name, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setAccessibleName(name);
    label->setMinimumWidth(300);
    return label;
}

int BarValue(std::uint32_t value) {
    return static_cast<int>(std::min<std::uint32_t>(value, std::numeric_limits<int>::max()));
}

}  // namespace

CProgressDlg::CProgressDlg(QWidget* parent)
    : QDialog(parent),
      title_(Line(tr("Title"), this)),
      count_(Line(tr("Cells transfered"), this)),
      rateLine_(Line(tr("Rate"), this)),
      bar_(new QProgressBar(this)),
      stop_(new QPushButton(tr("STOP"), this)),
      hide_(new QPushButton(tr("Hide"), this)),
      status_(Line(tr("Status"), this)) {
    setWindowTitle(tr("Progress"));
    setWindowIcon(ProgramIcon());
    setModal(false);
    bar_->setAccessibleName(tr("Progress"));
    bar_->setTextVisible(false);
    stop_->setAccessibleName(stop_->text());
    hide_->setAccessibleName(hide_->text());
    stop_->setAutoDefault(false);
    hide_->setAutoDefault(false);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(stop_);
    buttons->addWidget(hide_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(title_);
    layout->addWidget(count_);
    layout->addWidget(rateLine_);
    layout->addWidget(bar_);
    layout->addLayout(buttons);
    layout->addWidget(status_);

    // The lines that change with every count keep one size, wide enough for the longest
    // count, so a new count repaints them without laying the window out again.
    ProgressModel widest;
    widest.total = widest.done = std::numeric_limits<std::uint32_t>::max();
    const QString widestCount = QString::fromStdString(widest.CountLine());
    const int countWidth = std::max(count_->minimumWidth(), count_->fontMetrics().horizontalAdvance(widestCount));
    for (QLabel* line : {count_, rateLine_}) line->setFixedSize(countWidth, line->fontMetrics().height());

    connect(stop_, &QPushButton::clicked, this, &CProgressDlg::stopRequested);
    connect(hide_, &QPushButton::clicked, this, &CProgressDlg::reject);
}

void CProgressDlg::Show(const ProgressModel& model) {
    title_->setText(QString::fromStdString(model.TitleLine()));
    count_->setText(QString::fromStdString(model.CountLine()));
    rate_.Update(model.TitleLine(), model.done, model.total, TransferRate::Clock::now());
    rateLine_->setText(QString::fromStdString(rate_.Text()));
    status_->setText(QString::fromStdString(model.StatusLine()));
    // A range of 0..0 would make the bar a busy indicator; an empty transfer shows an empty bar.
    bar_->setRange(0, std::max(1, BarValue(model.total)));
    bar_->setValue(std::min(BarValue(model.done), bar_->maximum()));
    hide_->setEnabled(model.hideEnabled);
    setVisible(model.shown);
}

// While a transfer runs Hide is off, and so are Escape and the close box: STOP is the way out.
void CProgressDlg::reject() {
    if (!hide_->isEnabled()) return;
    hide();
    emit hideRequested();
}

}  // namespace korvane
