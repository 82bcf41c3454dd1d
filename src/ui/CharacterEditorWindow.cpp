/*
 * Runs a window-modal dialog for editing a character pattern held by the core's editor (cuiCEdit).
 * PatternArea draws the enlarged dots and passes mouse and key input to that editor, and
 * PatternPreview draws the same dots at preview size. A toolbar, built from the outline section
 * "GI_ToolBar_CEdit", drives the editor's tools. Both widgets read the window's editor and
 * geometry, and after any input the editor takes, repaintPattern redraws both. OK hands the
 * accepted pattern to the record through handBackPattern and emits stored only when that succeeds;
 * closing deletes the window, and its destructor gives activation and focus back to the owner if
 * it still exists.
 */
#include "ui/CharacterEditorWindow.h"

#include <QAction>
#include <QActionGroup>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <optional>

#include "app/Document.h"
#include "app/Shell.h"
#include "overlay/GTex.h"
#include "ui/Icons.h"
#include "ui/QtText.h"

namespace qx::ui {
namespace {

constexpr int kButtonWidth = 84;
// Fill for dots the editor reports hidden; paintEvent checks shown first, so a dot that is both
// shown and hidden paints black.
const QColor kHiddenDot(0x80, 0x80, 0x80);

}  // namespace

// The enlarged dots: the mouse and the keys go to the core's editor.
class PatternArea final : public QWidget {
public:
    // The widget is exactly the geometry's frame size, so widget coordinates go straight into
    // geometry().hit. StrongFocus lets it take keys after a click or Tab. With tracking off,
    // mouseMoveEvent arrives only while a button is held.
    explicit PatternArea(CharacterEditorWindow& window) : QWidget(&window), window_(window) {
        const PixelRect f = window.geometry().frame();
        setFixedSize(f.width, f.height);
        setFocusPolicy(Qt::StrongFocus);
        setMouseTracking(false);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const PatternGeometry& g = window_.geometry();
        const cuiCEdit& e = window_.editor();
        const PixelRect f = g.frame();
        p.fillRect(0, 0, f.width, f.height, Qt::white);
        p.setPen(Qt::black);
        p.drawRect(0, 0, f.width - 1, f.height - 1);
        for (int y = 0; y < e.height(); ++y) {
            for (int x = 0; x < e.width(); ++x) {
                const PixelRect d = g.dot(x, y);
                // Precedence is shown, then hidden, then white.
                const QColor c = e.shown(x, y)    ? QColor(Qt::black)
                                 : e.hidden(x, y) ? kHiddenDot
                                                  : QColor(Qt::white);
                p.fillRect(d.x, d.y, d.width, d.height, c);
            }
        }
        // The cursor outline is drawn only while the area has focus; focusInEvent and
        // focusOutEvent call update so it appears and disappears.
        if (hasFocus()) {
            // The keyboard's dot.
            const PixelRect d = g.dot(e.cursorX(), e.cursorY());
            p.setPen(QPen(QColor(0xE0, 0x40, 0x40), 2));
            p.drawRect(d.x, d.y, d.width - 1, d.height - 1);
        }
    }

    // A press off every dot is dropped entirely. The editor is told whether the left or the right
    // button went down.
    void mousePressEvent(QMouseEvent* event) override {
        const PatternGeometry::Hit h = hitAt(event);
        if (!h.onDot) return;
        window_.editor().press(h.x, h.y, event->button() == Qt::LeftButton,
                               event->button() == Qt::RightButton);
        window_.repaintPattern();
    }
    // Moves are passed on even off the dots, with onDot telling the editor whether the point lies
    // on one.
    void mouseMoveEvent(QMouseEvent* event) override {
        const PatternGeometry::Hit h = hitAt(event);
        window_.editor().move(h.x, h.y, h.onDot, event->buttons() & Qt::LeftButton,
                              event->buttons() & Qt::RightButton);
        window_.repaintPattern();
    }
    // buttons() is the set still held after the release, not the button released: releasing left
    // while right is held passes (false, true).
    void mouseReleaseEvent(QMouseEvent* event) override {
        window_.editor().release(event->buttons() & Qt::LeftButton,
                                 event->buttons() & Qt::RightButton);
        window_.repaintPattern();
    }
    void keyPressEvent(QKeyEvent* event) override {
        std::optional<PatternKey> k;
        switch (event->key()) {
            case Qt::Key_Left:
                k = PatternKey::Left;
                break;
            case Qt::Key_Right:
                k = PatternKey::Right;
                break;
            case Qt::Key_Up:
                k = PatternKey::Up;
                break;
            case Qt::Key_Down:
                k = PatternKey::Down;
                break;
            case Qt::Key_Space:
                k = PatternKey::Draw;
                break;
            case Qt::Key_Delete:
            case Qt::Key_Backspace:
                k = PatternKey::Erase;
                break;
            case Qt::Key_Escape:
                k = PatternKey::Escape;
                break;
            default:
                break;
        }
        // The digits press the toolbar's buttons, in their order.
        if (event->key() >= Qt::Key_1 && event->key() <= Qt::Key_9 &&
            window_.pressButton(event->key() - Qt::Key_1))
            return;
        // A held space or delete repeats; only its first press counts.
        const bool repeatable = k && *k <= PatternKey::Down;
        // Unmapped keys, and keys the editor declines, fall through to QWidget, which passes them
        // to the dialog. An Escape the editor returns false for therefore reaches QDialog and
        // cancels. Digit 3 reaches pressButton(2), the third non-separator button, and falls
        // through too when fewer buttons exist.
        if (k && (repeatable || !event->isAutoRepeat()) && window_.editor().key(*k)) {
            window_.repaintPattern();
            return;
        }
        QWidget::keyPressEvent(event);
    }
    void focusInEvent(QFocusEvent* event) override {
        update();
        QWidget::focusInEvent(event);
    }
    void focusOutEvent(QFocusEvent* event) override {
        update();
        QWidget::focusOutEvent(event);
    }

private:
    // position() is in widget coordinates, the same frame the geometry's hit test uses.
    PatternGeometry::Hit hitAt(QMouseEvent* event) const {
        const QPoint p = event->position().toPoint();
        return window_.geometry().hit(p.x(), p.y());
    }
    CharacterEditorWindow& window_;
};

// The pattern at true size.
class PatternPreview final : public QWidget {
public:
    PatternPreview(const cuiCEdit& editor, QWidget* parent) : QWidget(parent), editor_(editor) {
        // Room for the pattern at kPreviewDot pixels a dot, plus 16 pixels for the margin and
        // border.
        setFixedSize(editor.width() * kPreviewDot + 16, editor.height() * kPreviewDot + 16);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const PixelRect r =
            previewPattern({0, 0, width(), height()}, editor_.width(), editor_.height());
        p.fillRect(r.x, r.y, r.width, r.height, Qt::white);
        for (int y = 0; y < editor_.height(); ++y)
            for (int x = 0; x < editor_.width(); ++x)
                if (editor_.shown(x, y))
                    p.fillRect(r.x + x * kPreviewDot, r.y + y * kPreviewDot, kPreviewDot,
                               kPreviewDot, Qt::black);
        p.setPen(Qt::black);
        // The border runs from r.x-2 to r.x+r.width+1, leaving a one-pixel gap around the pattern
        // on every side.
        p.drawRect(r.x - 2, r.y - 2, r.width + 3, r.height + 3);
    }

private:
    const cuiCEdit& editor_;
};

// The editor and geometry are built from the request's size, and the geometry's dot size comes
// from patternPixelSize(scalePercent). PatternPreview keeps a reference to editor_, so both live
// as long as the window.
CharacterEditorWindow::CharacterEditorWindow(Document& doc, const CharacterPatternRequest& request,
                                             int scalePercent, QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      doc_(doc),
      record_(request.record),
      editor_(request.size, request.digits),
      geometry_{patternPixelSize(scalePercent), request.size.width, request.size.height},
      owner_(owner) {
    // accept and reject close the dialog, which then deletes itself, so callers must not keep a
    // raw pointer past close. WindowModal blocks only the owner's window.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowModality(Qt::WindowModal);
    setWindowTitle(qs(doc_.texts().text("GI_AppInd_CharacterEditorCaption")));

    auto* layout = new QVBoxLayout(this);
    buildToolBar();
    layout->addWidget(toolBar_);

    auto* body = new QHBoxLayout;
    area_ = new PatternArea(*this);
    body->addWidget(area_, 0, Qt::AlignTop);
    auto* side = new QVBoxLayout;
    preview_ = new PatternPreview(editor_, this);
    side->addWidget(preview_, 0, Qt::AlignHCenter);
    side->addStretch(1);
    // OK and Cancel read entries 0 and 1 of one text key.
    auto* ok = new QPushButton(qs(doc_.texts().text("GI_AppInd_Button_OkCancel", 0)), this);
    auto* cancel = new QPushButton(qs(doc_.texts().text("GI_AppInd_Button_OkCancel", 1)), this);
    ok->setObjectName("ok");
    cancel->setObjectName("cancel");
    ok->setFixedWidth(kButtonWidth);
    cancel->setFixedWidth(kButtonWidth);
    // Enter is not handled by the pattern area, so it reaches the dialog and presses this default
    // OK button.
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &CharacterEditorWindow::accept);
    connect(cancel, &QPushButton::clicked, this, &CharacterEditorWindow::reject);
    side->addWidget(ok);
    side->addWidget(cancel);
    body->addLayout(side);
    layout->addLayout(body);
    // The dialog is locked to its layout's size hint, so the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // The arrows, space, delete and digit keys go to the dots straight away.
    area_->setFocus();
}

CharacterEditorWindow::~CharacterEditorWindow() {
    // owner_ is a QPointer, so it is null here if the owner was deleted first.
    if (owner_) {
        owner_->activateWindow();
        owner_->setFocus();
    }
}

QWidget* CharacterEditorWindow::drawingArea() const {
    return area_;
}

void CharacterEditorWindow::buildToolBar() {
    toolBar_ = new QToolBar(this);
    outline_ = buildOutline("GI_ToolBar_CEdit", doc_.texts(), doc_.parser());
    auto* tools = new QActionGroup(this);
    tools->setExclusive(true);
    int number = 0;  // the digit key that presses the button
    for (const OutlineNode& n : outline_.roots) {
        // Separators take no digit and no slot in buttons_, so digit keys count real buttons only.
        // For entries A, "-", B, the tooltips read "(1)" and "(2)".
        if (n.cell.text == "-" || n.cell.text == "/") {
            toolBar_->addSeparator();
            continue;
        }
        const int image = n.cell.imageIndex;
        QAction* a = toolBar_->addAction(toolbarIcon(image), qs(n.cell.text));
        // Only the first nine buttons show a digit, matching Key_1 to Key_9. Later buttons are
        // still in buttons_, but no digit reaches them.
        if (++number <= 9) a->setToolTip(qs(n.cell.text) + QString(" (%1)").arg(number));
        buttons_.push_back(a);
        // The clear button acts once; the drawing tools stay down while they
        // are the tool.
        if (image != cuiCEdit::kImageClear) {
            a->setCheckable(true);
            tools->addAction(a);
            if (tools->actions().size() == 1) a->setChecked(true);
        }
        // Every button, clear included, calls the editor with its image index; the pattern is
        // redrawn only when the editor returns true.
        connect(a, &QAction::triggered, this, [this, image] {
            if (editor_.button(image, doc_.shell(), doc_.texts())) repaintPattern();
        });
    }
    // The first tool is down, and is the tool.
    if (!tools->actions().isEmpty()) tools->actions().front()->trigger();
}

bool CharacterEditorWindow::pressButton(int n) {
    // n comes from the digit keys (Key_1 gives 0). Out-of-range values return false, so the key
    // falls through to other handling.
    if (n < 0 || n >= static_cast<int>(buttons_.size())) return false;
    buttons_[static_cast<std::size_t>(n)]->trigger();
    return true;
}

void CharacterEditorWindow::repaintPattern() {
    area_->update();
    preview_->update();
}

void CharacterEditorWindow::placeUnder(const QRect& cell) {
    // Uses the owner's screen, then the primary screen, then a fixed 1024×768 area when no screen
    // is found.
    const QScreen* s = owner_ ? owner_->screen() : QGuiApplication::primaryScreen();
    const QRect work = s ? s->availableGeometry() : QRect(0, 0, 1024, 768);
    // The layout must be sized first so frameGeometry, title bar included, gives the whole
    // window's extent to fit on screen.
    adjustSize();
    bool scrollBars = false;
    const PixelRect at = placeChoiceWindow({cell.x(), cell.y(), cell.width(), cell.height()},
                                           frameGeometry().width(), frameGeometry().height(),
                                           {work.x(), work.y(), work.width(), work.height()},
                                           scrollBars, PopupFit::Whole);
    move(at.x, at.y);
}

void CharacterEditorWindow::accept() {
    // The dialog closes whether or not the pattern could be handed back; only stored depends on
    // the result.
    if (handBackPattern(doc_.cells(), record_, editor_.accept())) Q_EMIT stored();
    QDialog::accept();
}

}  // namespace qx::ui
