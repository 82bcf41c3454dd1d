#pragma once

#include <QObject>
#include <string>

#include "app/Shell.h"

namespace qx::ui {

class MainWindow;

// The dialogs the core asks for over the main window: the clone data file to
// open or to save the image under, the port, and the About box.
class Dialogs final : public QObject, public ShellDialogs {
    Q_OBJECT
public:
    explicit Dialogs(MainWindow& main);

    // Both start in the folder the files were last taken from; Save As
    // offers the image's own name.
    std::string chooseOpenPath() override;
    std::string chooseSavePath() override;
    // The port dialog: a device, a typed path, or the virtual radio.
    void choosePort() override;
    // The About box; the maker's word typed into it opens maker mode.
    void showAbout() override;

private:
    MainWindow& main_;
};

}  // namespace qx::ui
