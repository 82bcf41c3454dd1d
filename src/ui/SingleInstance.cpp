#include "ui/SingleInstance.h"

#include <QDir>
#include <QLocalSocket>
#include <QStandardPaths>

namespace qx::ui {
namespace {

QString userSocketName(const QString& name) {
    // Per user: the lock and the socket of one user never stop another's.
    const QString user = qEnvironmentVariable("USER", "user");
    return name + "-" + user;
}

QString lockPath(const QString& name) {
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty()) dir = QDir::tempPath();
    return dir + "/" + userSocketName(name) + ".lock";
}

}  // namespace

SingleInstance::SingleInstance(const QString& name) : name_(name) {
    connect(&server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = server_.nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
                if (!socket->canReadLine()) return;
                Q_EMIT activated(QString::fromUtf8(socket->readLine()).trimmed());
            });
        }
    });
}

SingleInstance::~SingleInstance() {
    server_.close();
}

bool SingleInstance::claim() {
    lock_ = std::make_unique<QLockFile>(lockPath(name_));
    lock_->setStaleLockTime(0);  // a crashed instance's lock is taken over
    if (!lock_->tryLock(0)) {
        lock_.reset();
        return false;
    }
    const QString socket = userSocketName(name_);
    QLocalServer::removeServer(socket);  // left behind by a crashed instance
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    server_.listen(socket);
    return true;
}

bool SingleInstance::handOver(const QString& file, int timeoutMs) {
    QLocalSocket socket;
    socket.connectToServer(userSocketName(name_));
    if (!socket.waitForConnected(timeoutMs)) return false;
    // The first instance may run in another directory: a relative path
    // would name another file there.
    const QString path = file.isEmpty() ? file : QDir::current().absoluteFilePath(file);
    // The line stays readable for the first instance after we have gone.
    socket.write(path.toUtf8() + "\n");
    return socket.waitForBytesWritten(timeoutMs);
}

}  // namespace qx::ui
