#pragma once

#include <QDialog>

#include <cstdint>

class QLineEdit;

namespace korvane {

// "Go to address": an address typed in hexadecimal or decimal, each field showing the other.
class CGotoAddressDlg : public QDialog {
    Q_OBJECT
public:
    explicit CGotoAddressDlg(std::int64_t address, QWidget* parent = nullptr);

    std::int64_t Address() const { return address_; }

private:
    void HexEdited(const QString& text);
    void DecEdited(const QString& text);

    QLineEdit* hex_;
    QLineEdit* dec_;
    std::int64_t address_;
};

}  // namespace korvane
