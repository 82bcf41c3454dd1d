#pragma once

#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QSpinBox>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <QUrl>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/Fleet.h"
#include "app/FleetTable.h"
#include "comm/SerialDevices.h"
#include "image/Kinds.h"

namespace qx {

class Recorder;
class Document;
namespace sim {
class VirtualRadio;
}
}  // namespace qx

namespace qx::ui {

// Clone > Fleet write...: one template written into the radios on many ports
// at once, each personalised with its row of a fleet table. The window holds
// no radio logic: it checks the table through the core, composes the core's
// fleet run, forwards Start and Cancel to it and shows its radios. The open
// image serves as the template through a copy saved as File Save saves it,
// so a fleet write never changes it.
class FleetWindow final : public QDialog {
    Q_OBJECT
public:
    // `open` is the image being edited.
    explicit FleetWindow(Document& open, QWidget* parent = nullptr);
    ~FleetWindow() override;

    // The archive each radio's versions and the run's report go into while
    // the settings keep reads and writes; none: no archive.
    Recorder* archive = nullptr;

    // The template: the open image as it is at Start, or a clone data file
    // (false, with the file's message told, when it cannot be opened).
    void useOpenImage();
    bool useTemplateFile(const QString& path);
    // Reads and checks a fleet table; false when it cannot be read.
    bool loadTable(const QString& path);
    // Checks the table against the template: its problems are listed by
    // line and column, and Start waits until there are none.
    void recheck();
    bool tableReady() const;

    // The serial devices the list offers (by their stable names); tests give
    // their own.
    std::function<std::vector<SerialDevice>()> serialDevices;
    // Lists the ports again; the ones ticked stay ticked.
    void refreshPorts();
    // Serves `count` virtual radios of the template's variant, listed as
    // ports and ticked, with serial numbers counting on from the last; how
    // many started.
    int startVirtualRadios(int count);
    // Adds a port by its path (a radio served elsewhere), ticked.
    void addPort(const QString& path);
    // The ports ticked, in the order listed.
    std::vector<std::string> checkedPorts() const;

    // Asks, then starts a job on every ticked port; false when nothing
    // started (a problem, no port, not confirmed, already running).
    bool start();
    // Every radio stops where none is left partly written: those not yet
    // being written at once, those being written once written and verified.
    void cancel();
    bool running() const;
    // The radios of the last run; empty before one.
    std::vector<FleetRadio> radios() const;
    // The report of the last run into `path`, JSON or CSV by its ending,
    // replacing the file only once it is whole; false (told) when it could
    // not be written.
    bool saveReport(const QString& path);
    // How a report reaches the user's viewer; tests keep it to themselves.
    std::function<bool(const QUrl&)> openUrl;
    // Takes the radios a saved report says were not written, for a run that
    // writes only those (as `qxr fleet write --only-failed` does); false,
    // told, when the file cannot be read or is no fleet report.
    bool loadReport(const QString& path);

    QPushButton* startButton() const { return start_; }
    QPushButton* cancelButton() const { return cancel_; }
    QListWidget* problemList() const { return problems_; }
    QListWidget* portList() const { return ports_; }
    QTreeWidget* radioTable() const { return table_; }
    QLabel* summary() const { return summary_; }
    QCheckBox* onlyNotWritten() const { return onlyFailed_; }
    QPushButton* openReportButton() const { return openReport_; }

Q_SIGNALS:
    // The run has ended: every radio is done.
    void runFinished();

protected:
    // While radios are being written the user is asked first; confirmed,
    // they are finished and the window closes once each has ended.
    void closeEvent(QCloseEvent* event) override;
    // Escape closes as the window's own Close does, asking the same.
    void reject() override;

private:
    void chooseTemplate();
    void chooseTable();
    void chooseReport();
    void openReport();
    // The radios a run of the ones not written would write, and where they
    // come from: the last run (an empty `from`) or a saved report.
    void takeNotWritten(std::map<std::string, int> radios, const QString& from);
    void askSaveReport();
    // The template's path for a check or a run: the open image is saved
    // anew each time, so a run keeps the copy it started with.
    std::string templatePath(std::string& error);
    void radioChanged(int index);
    void showRadio(int index, const FleetRadio& radio);
    void refreshProgress();
    void runEnded();
    void updateButtons();
    void tell(const QString& text);
    // The open image's caption: its file's name, as it is now.
    void nameOpenImage();
    QString modelName(const std::string& variant) const;

    Document& open_;
    QTemporaryDir scratch_;
    int snapshots_ = 0;
    bool fromOpenImage_ = true;
    std::string templateFile_;
    ModelKind templateKind_;
    QString tablePath_;
    std::string tableText_;
    // The template the table was last checked against, which a run takes.
    std::string checkedTemplate_;
    FleetTable fleetTable_;
    bool tableLoaded_ = false;
    int problemCount_ = 0;
    std::unique_ptr<FleetRun> run_;
    std::vector<FleetRadio> lastRadios_;
    std::vector<std::unique_ptr<sim::VirtualRadio>> virtualRadios_;
    std::string nextSerial_;
    bool closeWhenStopped_ = false;
    bool stopping_ = false;
    bool endPending_ = false;
    // The file the report of the run shown was saved in; empty until it is.
    QString reportPath_;
    std::map<std::string, int> notWritten_;
    QSet<QString> ticked_;
    QStringList otherPorts_;
    std::vector<SerialDevice> listedDevices_;
    QTimer progressTimer_;
    QTimer deviceTimer_;

    QRadioButton* openImage_;
    QRadioButton* templateFileChoice_;
    QLineEdit* templatePath_;
    QLineEdit* tablePathEdit_;
    QListWidget* problems_;
    QListWidget* ports_;
    QSpinBox* virtualCount_;
    QLineEdit* otherPort_;
    QCheckBox* backup_;
    QCheckBox* verify_;
    QCheckBox* onlyFailed_;
    QPushButton* start_;
    QPushButton* cancel_;
    QTreeWidget* table_;
    QLabel* summary_;
    QPushButton* saveReport_;
    QPushButton* openReport_;
    QPushButton* loadReport_;
};

}  // namespace qx::ui
