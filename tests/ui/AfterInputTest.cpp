// Work put off until the input is carried out waits for every box that
// input opened: a sheet laid out again from inside a question box's loop
// would be taken from under the command that asked.
#include <gtest/gtest.h>

#include <QEventLoop>
#include <QPointer>
#include <QTest>
#include <QThread>
#include <QTimer>

#include "ui/AfterInput.h"
#include "ui/WindowFixture.h"

namespace qx::ui {
namespace {

// As a question box does: an event loop of its own while it is open.
void runBoxLoop(int ms) {
    QEventLoop box;
    QTimer::singleShot(ms, &box, &QEventLoop::quit);
    box.exec();
}

// `body` inside an event loop of its own, as the program runs its input.
void inProgramLoop(const std::function<void()>& body) {
    QEventLoop program;
    QTimer::singleShot(0, &program, [&] {
        body();
        program.quit();
    });
    program.exec();
}

TEST(AfterInput, WaitsForTheLoopOfABoxTheInputOpened) {
    QObject context;
    int ran = 0;
    int ranInBox = -1;
    int level = -1;
    inProgramLoop([&] {
        afterInput(&context, 1, [&] {
            ++ran;
            level = QThread::currentThread()->loopLevel();
        });
        runBoxLoop(60);
        ranInBox = ran;
    });
    EXPECT_EQ(ranInBox, 0) << "not while the box was open";
    QTRY_COMPARE(ran, 1);
    EXPECT_LE(level, 1);
}

// The screen whose boxes run a loop of their own, as real ones do.
struct BoxLoopScreen : test::FakeScreen {
    std::function<void()> whileOpen;
    MsgAnswer messageBox(const std::string& caption, const std::string& text, MsgIcon icon,
                         MsgButtons buttons) override {
        runBoxLoop(60);
        if (whileOpen) whileOpen();
        return FakeScreen::messageBox(caption, text, icon, buttons);
    }
};

TEST(AfterInput, AChannelSheetStaysUnderTheCommandWhoseQuestionIsOpen) {
    QtTimerHost timers;
    cmcTimerHostScope scope{timers};
    BoxLoopScreen screen;
    cmcSettings settings;
    settings.modelType = numberOf(ModelKind::Lmr);
    indMain controller{screen, settings};
    controller.start();
    MainWindow window{controller};
    ASSERT_TRUE(controller.doc.ops.openPath(QX_TEST_BIN_DIR "/sample.dat"));
    window.refreshTree();
    ASSERT_TRUE(window.selectSheet("GI_Sheet_Mch_Lmr"));
    SheetPane& pane = *window.sheetPane();
    const int rx = columnOf(pane, "Rx (MHz)");
    ASSERT_GE(rx, 0);
    const QString second = pane.textAt(rx, 2);

    QPointer<SheetGridView> asking;
    bool keptWhileOpen = false;
    screen.whileOpen = [&] { keptWhileOpen = !asking.isNull(); };
    inProgramLoop([&] {
        // A blank channel added puts off laying the sheet out again; the
        // next key deletes a channel in use, which asks first.
        ASSERT_TRUE(pane.grid()->model().select(rx, 2, false));
        QTest::keyClick(pane.grid(), Qt::Key_Insert);
        ASSERT_TRUE(pane.grid()->model().select(rx, 1, false));
        asking = pane.grid();
        QTest::keyClick(pane.grid(), Qt::Key_Delete, Qt::ControlModifier);
    });
    ASSERT_EQ(screen.boxes.size(), 1u);
    EXPECT_TRUE(keptWhileOpen) << "the grid asking was laid out again under its question";
    QTRY_VERIFY(pane.grid() != asking.data());
    EXPECT_EQ(pane.textAt(rx, 1), "") << "the blank channel moved up";
    EXPECT_EQ(pane.textAt(rx, 2), second);
}

}  // namespace
}  // namespace qx::ui
