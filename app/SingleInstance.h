#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <filesystem>

class QLocalServer;

namespace korvane {

// One interactive Korvane per user and settings file: a later start hands its file (if any)
// to the running one, which comes to the front, and ends.
class CSingleInstance final : public QObject {
    Q_OBJECT
public:
    explicit CSingleInstance(const std::filesystem::path& settingsFile, QObject* parent = nullptr);

    // True when a running instance took the request. The file name travels as the bytes the
    // file system knows it by, whatever their encoding.
    bool HandOver(const std::filesystem::path& file);
    // Listens for later starts; false when the name cannot be taken.
    bool Listen();
    const QString& ServerName() const { return name_; }

signals:
    // Emitted from the event loop once the request's connection is done with: a slot may run
    // dialogs of its own while the sender's socket goes away.
    void activationRequested(const QByteArray& file);

private:
    QString name_;
    QLocalServer* server_ = nullptr;
};

}  // namespace korvane
