#pragma once

#include "app/SingleInstance.h"

#include <QString>

class QLocalServer;

namespace korvane {

// The single instance over a per-user local socket named from "KorvaneMainFrame", the user id
// and the settings file.
class CSingleInstance final : public SingleInstance {
    Q_OBJECT
public:
    explicit CSingleInstance(const std::filesystem::path& settingsFile, QObject* parent = nullptr);

    bool HandOver(const std::filesystem::path& file) override;
    bool Listen() override;
    const QString& ServerName() const { return name_; }

private:
    QString name_;
    QLocalServer* server_ = nullptr;
};

}  // namespace korvane
