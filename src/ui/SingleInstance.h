#pragma once

#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <memory>

namespace qx::ui {

// One program per user: the first start holds a lock file and listens on a
// local socket; a later start hands its file argument (possibly none) to the
// first one, which brings its window to the front, and then ends.
class SingleInstance final : public QObject {
    Q_OBJECT
public:
    // `name` distinguishes set-ups (tests use their own).
    explicit SingleInstance(const QString& name = "qx-r4410");
    ~SingleInstance() override;

    // True for the first instance, which now listens.
    bool claim();
    // For a later instance: hands the file (empty for none) to the first one.
    // False when the first instance could not be reached.
    bool handOver(const QString& file, int timeoutMs = 3000);

signals:
    // In the first instance: a later start asked to open this file (empty:
    // only to be shown).
    void activated(const QString& file);

private:
    QString name_;
    std::unique_ptr<QLockFile> lock_;
    QLocalServer server_;
};

}  // namespace qx::ui
