#pragma once

#include <QByteArray>
#include <QObject>

#include <filesystem>
#include <memory>

namespace korvane {

// One interactive Korvane per user and settings file: a later start hands its file (if any)
// to the running one, which comes to the front, and ends. How the two meet is the system's
// business (SingleInstanceLinux.cpp on Linux).
class SingleInstance : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // True when a running instance took the request. The file name travels as the bytes the
    // file system knows it by, whatever their encoding.
    virtual bool HandOver(const std::filesystem::path& file) = 0;
    // Listens for later starts; false when this start cannot be found by them.
    virtual bool Listen() = 0;

signals:
    // Emitted from the event loop once the request's connection is done with: a slot may run
    // dialogs of its own while the sender's socket goes away.
    void activationRequested(const QByteArray& file);
};

// The system's single instance for a settings file.
std::unique_ptr<SingleInstance> MakeSingleInstance(const std::filesystem::path& settingsFile);

}  // namespace korvane
