#pragma once

#include <QDialog>

#include <cstdint>
#include <vector>

class QLineEdit;
class QRadioButton;

namespace korvane {

// "Find": hex bytes ("3F FF 01") or text to look for in the memory of the selected tab.
// OK is refused (a beep) until the field reads as what the choice says.
class CFindDlg : public QDialog {
    Q_OBJECT
public:
    CFindDlg(const QString& text, bool hex, QWidget* parent = nullptr);

    QString Text() const;
    bool Hex() const;
    const std::vector<std::uint8_t>& Bytes() const { return bytes_; }

    void accept() override;

private:
    QLineEdit* text_;
    QRadioButton* hex_;
    QRadioButton* plain_;
    std::vector<std::uint8_t> bytes_;
};

}  // namespace korvane
