#pragma once

#include <QDialog>
#include <QFrame>
#include <QString>
#include <QTimer>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "archive/Recorder.h"

class QGridLayout;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTreeWidget;

namespace qx {
class Bench;
class BenchJobSources;
struct BenchRadio;
class indMain;
}  // namespace qx

namespace qx::ui {

// The radio last plugged into one cable, large enough to be read from across
// the bench: its port, serial and row, its phase with a progress bar, and in
// words what the technician is to do with it now; dimmed once unplugged.
class BenchTile final : public QFrame {
    Q_OBJECT
public:
    explicit BenchTile(QWidget* parent = nullptr);
    // `index` is the radio's among the bench's radios.
    void showRadio(int index, const BenchRadio& radio);

    // The bench's radio it shows, and the cable it was plugged into.
    int radioIndex() const { return index_; }
    const std::string& cable() const { return cable_; }
    QString port() const;
    QString serial() const;
    QString row() const;
    QString phase() const;
    QString advice() const;
    // Why a radio was not written, as the bench tells it.
    QString message() const;
    int percent() const;
    // Red: failed, or partly written.
    bool alarm() const { return alarm_; }
    bool dimmed() const { return dimmed_; }
    QLabel* serialLabel() const { return serial_; }

private:
    int index_ = -1;
    std::string cable_;
    bool alarm_ = false;
    bool dimmed_ = false;
    QLabel* port_;
    QLabel* serial_;
    QLabel* row_;
    QLabel* phase_;
    QProgressBar* progress_;
    QLabel* advice_;
    QLabel* message_;
};

// Clone > Bench mode: radio after radio plugged into any cable, each found
// as its device appears in a watched folder and carried through its own job
// by the core's bench (identity, backup, write, verification). The window
// holds no radio logic: it composes the bench as qxr bench does, forwards
// Start and Stop to it and shows its radios as tiles, one a cable, the
// newest first; below them the jobs queued in the archive, asked again every
// few seconds while the window is shown and whenever a radio ends.
class BenchWindow final : public QDialog {
    Q_OBJECT
public:
    explicit BenchWindow(indMain& app, QWidget* parent = nullptr);
    ~BenchWindow() override;

    // The fleet table and the clone data file it personalises; with no table
    // only the archive's jobs are taken.
    void setTemplatePath(const QString& path);
    void setTablePath(const QString& path);
    // The folder whose devices are the bench's cables.
    void setWatchedFolder(const QString& path);

    // Checks the table and starts watching; false, with why in the status
    // line, when the table has problems or the folder cannot be watched.
    bool start();
    // No radio is taken on from now on; those being written are finished
    // and verified (Bench::stop).
    void stop();
    // Watching, or a radio still being worked on or its line still to be
    // told.
    bool running() const;

    // The archive's jobs asked again.
    // Asks the archive for its jobs; shown when the answer comes.
    void refreshJobs();
    void showJobs(const Archived<std::vector<Job>>& listed);

    // The tiles as shown, the newest first.
    int tileCount() const { return int(tiles_.size()); }
    BenchTile* tile(int index) const { return tiles_.at(std::size_t(index)); }
    QLabel* status() const { return status_; }
    QLabel* jobCounts() const { return jobCounts_; }
    QTreeWidget* jobList() const { return jobs_; }
    QPushButton* startButton() const { return start_; }
    QPushButton* stopButton() const { return stop_; }

Q_SIGNALS:
    // A radio has ended (done, no job, or failed).
    void radioEnded(int index);
    // The bench has stopped and no radio is worked on any more.
    void stopped();

protected:
    // While radios are being written the user is asked first; confirmed,
    // they are finished and the window closes once each has ended.
    void closeEvent(QCloseEvent* event) override;
    void reject() override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void radioChanged(int index);
    void refreshTiles();
    void placeTiles();
    void checkStopped();
    void updateButtons();
    void showStatus(const QString& text, bool problem);
    QString choosePath(const QString& caption, const QString& filter);

    indMain& app_;
    std::unique_ptr<BenchJobSources> sources_;
    std::unique_ptr<Bench> bench_;
    bool stopping_ = false;
    bool closeWhenStopped_ = false;
    bool jobsPending_ = false;
    ArchiveCall jobsCall_;
    std::map<int, bool> told_;
    std::set<int> jobShown_;  // radios whose job was taken
    std::vector<BenchTile*> tiles_;
    QTimer progressTimer_;
    QTimer jobsTimer_;

    QLineEdit* template_;
    QLineEdit* table_;
    QLineEdit* folder_;
    QPushButton* start_;
    QPushButton* stop_;
    QLabel* status_;
    QWidget* tileArea_;
    QGridLayout* tileGrid_;
    QLabel* noRadio_;
    QLabel* jobCounts_;
    QTreeWidget* jobs_;
};

}  // namespace qx::ui
