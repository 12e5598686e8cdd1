#pragma once

#include "editor/EditRules.h"

#include <QDialog>

#include <array>
#include <cstdint>

class QLineEdit;
class QRadioButton;

namespace korvane {

class Prompter;

// "Copy locations": copy a range of the memory to another place of it.
class CCopyDialog : public QDialog {
    Q_OBJECT
public:
    CCopyDialog(std::int64_t highestAddress, Prompter& prompter, QWidget* parent = nullptr);

    // From Start, From End, To Start, To End once accepted.
    const std::array<std::int64_t, 4>& Values() const { return values_; }

    void accept() override;

private:
    int Base() const;
    CopyTexts Texts() const;
    void UpdateToEnd();

    std::int64_t highestAddress_;
    Prompter& prompter_;
    std::array<QLineEdit*, 4> fields_{};
    QRadioButton* hex_;
    QRadioButton* dec_;
    std::array<std::int64_t, 4> values_{};
};

}  // namespace korvane
