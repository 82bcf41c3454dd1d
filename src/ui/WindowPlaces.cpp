#include "ui/WindowPlaces.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include "app/Main.h"

namespace qx::ui {
namespace {

// No settings file to look in: only the windows of this run are found.
class NoStorage final : public SettingsStorage {
public:
    std::optional<std::int64_t> readInt(std::string_view, std::string_view) const override {
        return std::nullopt;
    }
    std::optional<std::string> readString(std::string_view, std::string_view) const override {
        return std::nullopt;
    }
    void writeInt(std::string_view, std::string_view, std::int64_t) override {}
    void writeString(std::string_view, std::string_view, const std::string&) override {}
};

}  // namespace

const WindowPosition* placeRemembered(QWidget& window, indMain& app, const std::string& name) {
    NoStorage none;
    const SettingsStorage& storage = app.storage ? *app.storage : none;
    const WindowPosition* p = app.settings.findWindow(name, storage);
    if (!p) return nullptr;
    const QWidget* owner = window.parentWidget();
    const QScreen* s = owner ? owner->screen() : QGuiApplication::primaryScreen();
    const QRect work = s ? s->availableGeometry() : QRect(0, 0, 1024, 768);
    const WindowRect r =
        Settings::pullOntoWorkArea(p->rect, {work.left(), work.top(), work.width(), work.height()});
    window.setGeometry(r.left, r.top, r.width, r.height);
    if (p->state == WindowState::Maximized) window.setWindowState(Qt::WindowMaximized);
    return p;
}

WindowPosition placeOf(const QWidget& window, const std::string& name) {
    WindowPosition p;
    p.name = name;
    const QRect r = window.isMaximized() ? window.normalGeometry() : window.geometry();
    p.rect = {r.x(), r.y(), r.width(), r.height()};
    p.state = window.isMaximized() ? WindowState::Maximized : WindowState::Normal;
    return p;
}

}  // namespace qx::ui
