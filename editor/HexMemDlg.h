#pragma once

#include "operations/DestinationMemoryForm.h"
#include "operations/MemoryChooser.h"

#include <QDialog>

#include <array>
#include <optional>

class QCheckBox;
class QLineEdit;

namespace korvane {

// The Destination Memory dialog: which memories take part and, for each, its address range.
// A thin shell over DestinationMemoryForm, which holds the rules.
class CHexMemDlg : public QDialog {
    Q_OBJECT
public:
    CHexMemDlg(const MemoryRequest& request, QWidget* parent);

    // Valid after the dialog was accepted.
    const MemoryChoice& Choice() const { return choice_; }

public slots:
    // Keeps the dialog open, with the message of the first invalid range, until every
    // checked range is valid.
    void accept() override;

private:
    struct Row {
        MemoryType type;
        QCheckBox* box;
        QLineEdit* from;
        QLineEdit* to;
    };
    void ShowForm();
    void ReadFields();

    DestinationMemoryForm form_;
    std::array<Row, 3> rows_{};
    MemoryChoice choice_;
};

// Shows the dialog; the choice after OK, nothing after Cancel.
std::optional<MemoryChoice> AskDestinationMemory(const MemoryRequest& request, QWidget* parent);

}  // namespace korvane
