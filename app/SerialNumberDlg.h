#pragma once

#include "operations/SerialNumberBatch.h"

#include <QDialog>

#include <string>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QSpinBox;

namespace korvane {

// "Serial Numbers": whether each written chip gets its own number, where it goes in the image
// of the device, and the next number. OK only takes a setting that fits the device.
class CSerialNumberDlg final : public QDialog {
    Q_OBJECT
public:
    CSerialNumberDlg(const SerialNumberSetting& setting, std::string device, QWidget* parent = nullptr);

    // The setting as the dialog shows it; valid after OK.
    const SerialNumberSetting& Setting() const { return setting_; }
    QLabel* ErrorLabel() const { return error_; }

    void accept() override;

private:
    // Reads the controls; empty when they make a setting, else why not.
    std::string Read(SerialNumberSetting& setting) const;

    SerialNumberSetting setting_;
    std::string device_;
    QCheckBox* enabled_ = nullptr;
    QComboBox* memory_ = nullptr;
    QLineEdit* address_ = nullptr;
    QSpinBox* size_ = nullptr;
    QComboBox* order_ = nullptr;
    QSpinBox* step_ = nullptr;
    QLineEdit* next_ = nullptr;
    QLabel* error_ = nullptr;
};

}  // namespace korvane
