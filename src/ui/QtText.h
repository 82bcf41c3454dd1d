#pragma once

#include <QString>
#include <string_view>

namespace qx::ui {

// The core's texts are UTF-8.
inline QString qs(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

}  // namespace qx::ui
