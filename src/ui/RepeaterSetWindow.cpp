/*
 * Shows one repeater group's sheet in a window-modal dialog. The dialog holds a title bar with the
 * site name and area, the sheet title, an editable SheetGridView over the document's cells, and OK
 * and Cancel buttons. set_ supplies the titles and handles cancelling; its two callbacks capture
 * this, so the constructor sets them and the destructor clears them. The grid's dispatched signal
 * refreshes the titles and is passed on as edited(). Every way out goes through finish(), which
 * stores the window's place and the grid's position once, for placeWindow to restore next time.
 */
#include "ui/RepeaterSetWindow.h"

#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include "app/Main.h"
#include "image/Banks.h"
#include "overlay/Font.h"
#include "ui/QtText.h"
#include "ui/SheetGridView.h"
#include "ui/WindowPlaces.h"

namespace qx::ui {
namespace {

constexpr int kButtonMargin = 5;
constexpr int kTitleHeight = 24;

}  // namespace

RepeaterSetWindow::RepeaterSetWindow(indMain& app, int group, QWidget* opener)
    : QDialog(opener, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      app_(app),
      set_(app.doc.image(), app.texts, app.shell, &app.bus, group),
      items_(app.doc.cells()) {
    // The dialog deletes itself when closed, so no plain pointer to it may be used after closing.
    setAttribute(Qt::WA_DeleteOnClose);
    // The main window waits: what it could do meanwhile (another file, another
    // model) would make the snapshot a stranger's.
    setWindowModality(Qt::WindowModal);
    setSizeGripEnabled(true);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto* body = new QFrame(this);
    body->setFrameStyle(QFrame::Panel | QFrame::Raised);
    body->setLineWidth(2);
    auto* bodyLayout = new QVBoxLayout(body);
    bodyLayout->setContentsMargins(8, 8, 8, 8);
    bodyLayout->setSpacing(2);

    auto* bar = new QHBoxLayout;
    site_ = new QLabel(body);
    site_->setObjectName("site");
    site_->setFixedHeight(kTitleHeight);
    site_->setAutoFillBackground(true);
    QPalette pal = site_->palette();
    pal.setColor(QPalette::Window, QColor(0x00, 0x80, 0x80));
    pal.setColor(QPalette::WindowText, Qt::white);
    site_->setPalette(pal);
    Font titleFont;
    applyFontSpec(titleFont, app_.texts.text("GI_AppInd_chSheet_Usable_Font"));
    QFont font = site_->font();
    if (!titleFont.face.empty()) font.setFamily(qs(titleFont.face));
    // A negative height is used negated, and a positive one is taken at 4/5. Example: -16 and 20
    // both give 16 px, and 0 is raised to 1.
    font.setPixelSize(
        std::max(1, titleFont.height < 0 ? -titleFont.height : titleFont.height * 4 / 5));
    font.setBold(titleFont.bold());
    site_->setFont(font);
    site_->setContentsMargins(6, 0, 6, 0);
    bar->addWidget(site_, 1);
    area_ = new QLabel(body);
    area_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    area_->setFixedHeight(kTitleHeight);
    bar->addWidget(area_);
    bodyLayout->addLayout(bar);

    sheetTitle_ = new QLabel(body);
    sheetTitle_->setObjectName("sheetTitle");
    sheetTitle_->setAutoFillBackground(true);
    QPalette titlePal = sheetTitle_->palette();
    titlePal.setColor(QPalette::Window, QColor(0x40, 0x40, 0x40));
    titlePal.setColor(QPalette::WindowText, Qt::yellow);
    sheetTitle_->setPalette(titlePal);
    bodyLayout->addWidget(sheetTitle_);

    // The options come from the document's sheet for this group, with the font scale replaced by
    // the user's setting.
    SheetOptions options =
        app_.doc.sheet(parseSheetDescriptor(RepeaterSet::kLayout), set_.group()).options;
    options.fontScalePercent = app_.settings.fontPercent;
    grid_ = new SheetGridView(RepeaterSet::kLayout, app_.texts, app_.doc.parser(), items_, options,
                              body);
    grid_->attachBus(app_.bus);
    bodyLayout->addWidget(grid_, 1);
    // After each dispatch the titles are read again from set_, then listeners are told through
    // edited().
    connect(grid_, &SheetGridView::dispatched, this, [this] {
        refreshTitles();
        Q_EMIT edited();
    });
    outer->addWidget(body, 1);

    auto* panel = new QWidget(this);
    auto* buttons = new QHBoxLayout(panel);
    buttons->setContentsMargins(kButtonMargin, kButtonMargin, kButtonMargin, kButtonMargin);
    buttons->setSpacing(kButtonMargin);
    buttons->addStretch(1);
    auto* ok = new QPushButton(qs(app_.texts.text("GI_AppInd_Button_OkCancel", 0)), panel);
    auto* cancel = new QPushButton(qs(app_.texts.text("GI_AppInd_Button_OkCancel", 1)), panel);
    ok->setObjectName("ok");
    cancel->setObjectName("cancel");
    ok->setAutoDefault(false);
    cancel->setAutoDefault(false);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    connect(ok, &QPushButton::clicked, this, &RepeaterSetWindow::accept);
    connect(cancel, &QPushButton::clicked, this, &RepeaterSetWindow::reject);
    outer->addWidget(panel);
    setTabOrder(ok, cancel);

    // The minimum is four OK-button widths plus 34 across, and eight button heights plus 10 each
    // down. Example: an 80x30 button gives 354x320.
    setMinimumSize(4 * ok->sizeHint().width() + 34, 8 * (ok->sizeHint().height() + 10));

    set_.onTitlesChanged = [this] { refreshTitles(); };
    // The application finishes pending edits before it replaces the image:
    // the window closes then, keeping what was done.
    set_.onFinishEdits = [this] {
        // A zero timer closes the dialog from the event loop rather than inside set_'s call.
        // QDialog::accept is called directly, skipping this class's accept and its editor commit.
        QTimer::singleShot(0, this, [this] {
            finish();
            QDialog::accept();
        });
    };
    refreshTitles();
    set_.shown();
    placeWindow(opener);
    grid_->setFocus();
}

RepeaterSetWindow::~RepeaterSetWindow() {
    set_.onTitlesChanged = nullptr;
    set_.onFinishEdits = nullptr;
    // The grid asks its items to the last; they go with this window's members.
    delete grid_;
    grid_ = nullptr;
}

void RepeaterSetWindow::refreshTitles() {
    const QString sheetTitle = qs(set_.sheetTitle(grid_->layout().style().title));
    // A site without a name still tells which one it is in the window list.
    const QString name = qs(set_.siteName()).trimmed();
    setWindowTitle(name.isEmpty() ? sheetTitle.simplified() : name);
    site_->setText(qs(set_.siteName()));
    area_->setText(qs(set_.areaText()));
    sheetTitle_->setText(sheetTitle);
}

void RepeaterSetWindow::placeWindow(QWidget* opener) {
    // Without an opener or a screen, a 1024x768 work area is used.
    const QScreen* s = opener ? opener->screen() : QGuiApplication::primaryScreen();
    const QRect work = s ? s->availableGeometry() : QRect(0, 0, 1024, 768);
    // When a place was remembered, a saved cell also restores the grid's cursor and its top-left
    // scroll cell, and the default sizing below is skipped.
    if (const WindowPosition* p = placeRemembered(*this, app_, RepeaterSet::kWindowName)) {
        if (p->currentCol >= 0 && p->currentRow >= 0) {
            SheetGridView::Position at = grid_->position();
            at.cell = {p->currentCol, p->currentRow};
            at.leftCol = p->topCol;
            at.topRow = p->topRow;
            grid_->setPosition(at);
        }
        return;
    }
    adjustSize();
    // Default size: the grid's full width plus 40, capped at the work area; the height is half the
    // work area plus 120, capped too. Example: a 1920x1040 area with a 900-wide grid gives
    // 940x640.
    const int width = std::min(work.width(), grid_->fullSize().width() + 40);
    const int height = std::min(work.height(), work.height() / 2 + 120);
    resize(width, height);
    if (opener) {
        const QRect o = opener->window()->frameGeometry();
        QRect mine = frameGeometry();
        mine.moveTopLeft(o.topLeft() + QPoint(40, 40));
        // The window sits 40 px in from the opener's corner. If it still overlaps the opener and
        // fits above it, it is moved to end just above the opener's top.
        if (mine.intersects(o) && o.top() - work.top() >= mine.height())
            mine.moveBottom(o.top() - 1);
        move(mine.topLeft());
    }
}

void RepeaterSetWindow::finish() {
    // closing_ makes the save happen once, whichever exit comes first, and lets reject skip
    // set_.cancel once finish has run.
    if (closing_) return;
    closing_ = true;
    WindowPosition p = placeOf(*this, RepeaterSet::kWindowName);
    const SheetGridView::Position at = grid_->position();
    p.currentCol = at.cell.col;
    p.currentRow = at.cell.row;
    p.topCol = at.leftCol;
    p.topRow = at.topRow;
    app_.settings.rememberWindow(p);
}

void RepeaterSetWindow::accept() {
    // An open in-place editor is committed, so the text typed into it is kept.
    if (grid_->editorOpen()) grid_->commitEditor();
    finish();
    QDialog::accept();
}

void RepeaterSetWindow::reject() {
    // On Cancel too, the open editor is committed before set_.cancel runs.
    if (grid_->editorOpen()) grid_->commitEditor();
    // When set_.cancel returns false, the window stays open.
    if (!closing_ && !set_.cancel()) return;
    // edited() is emitted after a cancel, just as after an edit.
    Q_EMIT edited();
    finish();
    QDialog::reject();
}

}  // namespace qx::ui
