#include "ui/Icons.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPixmap>
#include <QString>
#include <QtMath>
#include <array>

// The pictures live in a static library, so its resources are registered by
// hand: nothing else would pull them into the program.
static void registerIconResources() {
    static const bool registered = [] {
        Q_INIT_RESOURCE(icons);
        return true;
    }();
    (void)registered;
}

namespace qx::ui {
namespace {

QIcon fromResource(const QString& path) {
    registerIconResources();
    return QIcon(QStringLiteral(":/icons/") + path);
}

}  // namespace

QIcon treeIcon(int index) {
    if (index < 0 || index >= kTreeIconCount) return {};
    // Read once: a tree of a hundred and more nodes asks for the same few.
    static std::array<QIcon, kTreeIconCount> loaded;
    QIcon& icon = loaded[static_cast<std::size_t>(index)];
    if (icon.isNull()) icon = fromResource(QStringLiteral("tree/%1.svg").arg(index));
    return icon;
}

QIcon toolbarIcon(int index) {
    if (index < 0 || index >= kToolbarIconCount) return {};
    // Read once: every window that shows a toolbar picture shares its
    // drawings, so a picture is drawn once for each size it is shown at.
    static std::array<QIcon, kToolbarIconCount> loaded;
    QIcon& icon = loaded[static_cast<std::size_t>(index)];
    if (!icon.isNull()) return icon;
    QIcon own = fromResource(QStringLiteral("toolbar/%1.svg").arg(index));
    static const char* const kThemeNames[] = {"document-new", "document-open", "document-save"};
    icon = index < 3 ? QIcon::fromTheme(QLatin1String(kThemeNames[index]), own) : own;
    return icon;
}

QIcon appIcon() {
    // The application, its main window and the About box show the same one.
    static const QIcon icon = fromResource(QStringLiteral("app.svg"));
    return icon;
}

QIcon withMark(const QIcon& base, int markIndex, int size) {
    if (markIndex != kTreeMarkWarning && markIndex != kTreeMarkError) return base;
    const qreal dpr = qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
    const int device = qCeil(size * dpr);
    QPixmap canvas(device, device);
    canvas.setDevicePixelRatio(dpr);
    canvas.fill(Qt::transparent);
    {
        QPainter painter(&canvas);
        const QRect area(0, 0, size, size);
        base.paint(&painter, area);
        treeIcon(markIndex).paint(&painter, area);
    }
    return QIcon(canvas);
}

}  // namespace qx::ui
