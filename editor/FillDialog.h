#pragma once

#include "editor/EditRules.h"

#include <QDialog>

#include <cstdint>
#include <optional>

class QLineEdit;
class QRadioButton;

namespace korvane {

// "Fill": fill all of the memory, the selection or a range with a byte or a word.
class CFillDlg : public QDialog {
    Q_OBJECT
public:
    using Mode = korvane::FillMode;
    using Range = AddressSpan;

    // The selection of the active memory in its own units, when there is one.
    explicit CFillDlg(std::optional<Range> selection, QWidget* parent = nullptr);

    Mode FillMode() const;
    bool ByteFlag() const;
    std::int64_t First() const { return first_; }
    std::int64_t Last() const { return last_; }
    std::uint16_t Value() const { return value_; }

    void accept() override;

private:
    void UpdateRangeFields();
    bool ParseRangeField(QLineEdit* field, std::int64_t& value);

    QRadioButton* selection_;
    QRadioButton* all_;
    QRadioButton* range_;
    QLineEdit* from_;
    QLineEdit* to_;
    QRadioButton* rangeHex_;
    QRadioButton* rangeDec_;
    QLineEdit* valueEdit_;
    QRadioButton* valueHex_;
    QRadioButton* valueDec_;
    QRadioButton* byte_;
    QRadioButton* word_;
    std::int64_t first_ = 0;
    std::int64_t last_ = 0;
    std::uint16_t value_ = 0;
};

}  // namespace korvane
