#pragma once

#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <memory>

namespace qx::ui {

// One program per user: the first start holds a lock file and listens on a
// local socket beside it, in the user's runtime folder; a later start hands
// its file argument (possibly none) to the first one, which brings its window
// to the front. A start that cannot hand over (no lock can be made, or the
// running one does not answer) goes on with a window of its own rather than
// ending unseen.
class SingleInstance final : public QObject {
    Q_OBJECT
public:
    // `name` distinguishes set-ups (tests use their own).
    explicit SingleInstance(const QString& name = "qx-r4410");
    ~SingleInstance() override;

    // True for the first instance, which now holds the lock and listens.
    bool claim();
    // After claim(): another start holds the lock (rather than no lock
    // being possible here at all).
    bool lockTaken() const { return lockTaken_; }
    // Why no lock could be made, when none could.
    QString lockProblem() const { return lockProblem_; }
    // For a later instance: hands the file (empty for none) to the first one
    // and waits for it to say it has it. False when it could not be reached
    // or did not answer in time.
    bool handOver(const QString& file, int timeoutMs = 3000);

    // Where the lock and the socket are.
    QString lockPath() const;
    QString socketPath() const;

Q_SIGNALS:
    // In the first instance: a later start asked to open this file (empty:
    // only to be shown).
    void activated(const QString& file);

private:
    QString name_;
    std::unique_ptr<QLockFile> lock_;
    QLocalServer server_;
    bool lockTaken_ = false;
    QString lockProblem_;
};

}  // namespace qx::ui
