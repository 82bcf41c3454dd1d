#include "ui/AfterInput.h"

#include <QThread>
#include <QTimer>

namespace qx::ui {
namespace {

// How often a waiting piece of work looks again while a box is open.
constexpr int kRetryMs = 20;

}  // namespace

void afterInput(QObject* context, int ms, std::function<void()> work) {
    QTimer::singleShot(ms, context, [context, work = std::move(work)]() mutable {
        // The program's own loop is the first; tests run none, and no box.
        if (QThread::currentThread()->loopLevel() > 1) {
            afterInput(context, kRetryMs, std::move(work));
            return;
        }
        work();
    });
}

}  // namespace qx::ui
