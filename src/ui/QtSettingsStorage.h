#pragma once

#include <QSettings>

#include "app/Settings.h"

namespace qx::ui {

// The settings in an INI file in the user's config folder
// (~/.config/Tarn/QX-R4410.ini), with the groups and value names the radio
// family's tools have always used.
class QtSettingsStorage final : public SettingsStorage {
public:
    QtSettingsStorage();
    // A given file, for tests and for users who keep several set-ups.
    explicit QtSettingsStorage(const QString& path);

    std::optional<std::int64_t> readInt(std::string_view group,
                                        std::string_view name) const override;
    std::optional<std::string> readString(std::string_view group,
                                          std::string_view name) const override;
    void writeInt(std::string_view group, std::string_view name, std::int64_t value) override;
    void writeString(std::string_view group, std::string_view name,
                     const std::string& value) override;
    void sync() { settings_.sync(); }

private:
    mutable QSettings settings_;
};

}  // namespace qx::ui
