#include "ui/SingleInstance.h"

#include <QDir>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QTimer>

namespace qx::ui {
namespace {

// What the first instance answers once it has a handed file.
constexpr char kReceived[] = "ok\n";

QString userName(const QString& name) {
    // Per user: the lock and the socket of one user never stop another's.
    const QString user = qEnvironmentVariable("USER", "user");
    return name + "-" + user;
}

QString runtimeFolder() {
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty()) dir = QDir::tempPath();
    return dir;
}

}  // namespace

SingleInstance::SingleInstance(const QString& name) : name_(name) {
    connect(&server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = server_.nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
                while (socket->canReadLine()) {
                    const QString file = QString::fromUtf8(socket->readLine()).trimmed();
                    // Answered at once: opening the file may ask the user
                    // first, and the later start must not take the wait
                    // for silence.
                    socket->write(kReceived);
                    socket->flush();
                    QTimer::singleShot(0, this, [this, file] { Q_EMIT activated(file); });
                }
            });
        }
    });
}

SingleInstance::~SingleInstance() {
    server_.close();
}

QString SingleInstance::lockPath() const {
    return runtimeFolder() + "/" + userName(name_) + ".lock";
}

QString SingleInstance::socketPath() const {
    return runtimeFolder() + "/" + userName(name_) + ".socket";
}

bool SingleInstance::claim() {
    lockTaken_ = false;
    lockProblem_.clear();
    lock_ = std::make_unique<QLockFile>(lockPath());
    lock_->setStaleLockTime(0);  // a crashed instance's lock is taken over
    if (!lock_->tryLock(0)) {
        lockTaken_ = lock_->error() == QLockFile::LockFailedError;
        if (!lockTaken_)
            lockProblem_ = lock_->error() == QLockFile::PermissionError
                               ? tr("%1 cannot be written").arg(runtimeFolder())
                               : tr("the lock %1 cannot be made").arg(lockPath());
        lock_.reset();
        return false;
    }
    const QString socket = socketPath();
    // A socket left by a crashed instance goes; one that answers belongs to
    // an instance running all the same (its lock lost), and is never taken
    // from it.
    QLocalSocket probe;
    probe.connectToServer(socket);
    if (probe.waitForConnected(500)) return true;
    QLocalServer::removeServer(socket);
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    server_.listen(socket);
    return true;
}

bool SingleInstance::handOver(const QString& file, int timeoutMs) {
    QLocalSocket socket;
    socket.connectToServer(socketPath());
    if (!socket.waitForConnected(timeoutMs)) return false;
    // The first instance may run in another directory: a relative path
    // would name another file there.
    const QString path = file.isEmpty() ? file : QDir::current().absoluteFilePath(file);
    socket.write(path.toUtf8() + "\n");
    if (!socket.waitForBytesWritten(timeoutMs)) return false;
    // Handed over only once the first one says so.
    while (!socket.canReadLine())
        if (!socket.waitForReadyRead(timeoutMs)) return false;
    return socket.readLine() == kReceived;
}

}  // namespace qx::ui
