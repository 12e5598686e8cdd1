#include "app/SingleInstanceLinux.h"

#include <QCryptographicHash>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>

#include <unistd.h>

namespace korvane {
namespace {

constexpr int kHandOverTimeoutMs = 2000;

}  // namespace

CSingleInstance::CSingleInstance(const std::filesystem::path& settingsFile, QObject* parent) : SingleInstance(parent) {
    // Per user, and per settings file so that a test's instance never meets the user's own.
    const QByteArray settings = QFile::encodeName(QString::fromStdString(settingsFile.string()));
    name_ = QStringLiteral("KorvaneMainFrame-%1-%2")
                .arg(::getuid())
                .arg(QString::fromLatin1(QCryptographicHash::hash(settings, QCryptographicHash::Sha1).toHex().left(12)));
}

bool CSingleInstance::HandOver(const std::filesystem::path& file) {
    QLocalSocket socket;
    socket.connectToServer(name_);
    if (!socket.waitForConnected(kHandOverTimeoutMs)) return false;
    socket.write(QByteArray(file.c_str()) + '\n');
    if (!socket.waitForBytesWritten(kHandOverTimeoutMs)) return false;
    // The running instance answers once it has the request, so none is lost with this process.
    return socket.waitForReadyRead(kHandOverTimeoutMs) && socket.readAll().startsWith("ok");
}

bool CSingleInstance::Listen() {
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_->listen(name_)) {
        // A socket left by a program that crashed: nobody answered HandOver, so it is stale.
        QLocalServer::removeServer(name_);
        if (!server_->listen(name_)) return false;
    }
    connect(server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = server_->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
                if (!socket->canReadLine()) return;
                const QByteArray file = socket->readLine().chopped(1);
                socket->write("ok\n");
                socket->flush();
                // Opening the file may ask questions in a nested event loop, where this socket
                // can be deleted: the request waits until this handler has returned.
                QMetaObject::invokeMethod(
                    this, [this, file] { emit activationRequested(file); }, Qt::QueuedConnection);
            });
        }
    });
    return true;
}

std::unique_ptr<SingleInstance> MakeSingleInstance(const std::filesystem::path& settingsFile) {
    return std::make_unique<CSingleInstance>(settingsFile);
}

}  // namespace korvane
