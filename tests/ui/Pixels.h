#pragma once

#include <QColor>
#include <QImage>
#include <QRect>

#include <functional>

namespace qx::test {

// Whether any pixel of `r` in a painted image is one `want` looks for.
inline bool anyPixel(const QImage& img, const QRect& r, const std::function<bool(QColor)>& want) {
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (want(img.pixelColor(x, y))) return true;
    return false;
}

}  // namespace qx::test
