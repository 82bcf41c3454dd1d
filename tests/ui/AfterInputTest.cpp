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

// The main window on the sample's first channel sheet, its boxes running a
// loop of their own; `deleteAsking` deletes channel 1, which asks first.
struct BoxLoopWindow {
    BoxLoopWindow() {
        settings.modelType = numberOf(ModelKind::Lmr);
        controller.start();
        EXPECT_TRUE(controller.doc.commands().openPath(QX_TEST_BIN_DIR "/sample.dat"));
        window.refreshTree();
        EXPECT_TRUE(window.selectSheet("GI_Sheet_Mch_Lmr"));
        rx = columnOf(pane(), "Rx (MHz)");
        screen.whileOpen = [this] { keptWhileOpen = !asking.isNull(); };
    }
    SheetPane& pane() { return *window.sheetPane(); }
    void deleteAsking() {
        ASSERT_TRUE(pane().grid()->model().select(rx, 1, false));
        asking = pane().grid();
        QTest::keyClick(pane().grid(), Qt::Key_Delete, Qt::ControlModifier);
    }

    QtTimerHost timers;
    TimerHostScope scope{timers};
    BoxLoopScreen screen;
    Settings settings;
    indMain controller{screen, settings};
    MainWindow window{controller};
    int rx = -1;
    QPointer<SheetGridView> asking;
    bool keptWhileOpen = false;
};

TEST(AfterInput, AChannelSheetStaysUnderTheCommandWhoseQuestionIsOpen) {
    BoxLoopWindow w;
    ASSERT_GE(w.rx, 0);
    const QString second = w.pane().textAt(w.rx, 2);
    inProgramLoop([&] {
        // A blank channel added puts off laying the sheet out again; the
        // next key deletes a channel in use, which asks first.
        ASSERT_TRUE(w.pane().grid()->model().select(w.rx, 2, false));
        QTest::keyClick(w.pane().grid(), Qt::Key_Insert);
        w.deleteAsking();
    });
    ASSERT_EQ(w.screen.boxes.size(), 1u);
    EXPECT_TRUE(w.keptWhileOpen) << "the sheet was laid out again under its question";
    QTRY_VERIFY(w.pane().grid() != w.asking.data());
    EXPECT_EQ(w.pane().textAt(w.rx, 1), "") << "the blank channel moved up";
    EXPECT_EQ(w.pane().textAt(w.rx, 2), second);
}

TEST(AfterInput, TheTreeBuiltAnewOpensItsSheetOnlyOnceTheQuestionIsAnswered) {
    BoxLoopWindow w;
    ASSERT_GE(w.rx, 0);
    inProgramLoop([&] {
        // The tree's items gone, its next refresh builds it anew and opens
        // the sheet of the node it selects.
        w.window.tree()->clear();
        w.window.treeChanged();
        w.deleteAsking();
    });
    ASSERT_EQ(w.screen.boxes.size(), 1u);
    EXPECT_TRUE(w.keptWhileOpen) << "the tree opened a sheet under the question";
    QTRY_VERIFY(w.window.tree()->topLevelItemCount() > 0);
}

}  // namespace
}  // namespace qx::ui
