/*
 * Stores the core's integer and string settings through QSettings in INI format, joining group and
 * name into one "group/name" key. A missing value reads as nullopt. An integer also reads as
 * nullopt when its trimmed text is not a whole number.
 */
#include "ui/QtSettingsStorage.h"

namespace qx::ui {
namespace {

QString keyOf(std::string_view group, std::string_view name) {
    return QString::fromUtf8(group.data(), static_cast<qsizetype>(group.size())) + '/' +
           QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
}

}  // namespace

// A per-user INI file, whose path QSettings derives from the organisation and application names.
QtSettingsStorage::QtSettingsStorage()
    : settings_(QSettings::IniFormat, QSettings::UserScope, "Tarn", "QX-R4410") {}

QtSettingsStorage::QtSettingsStorage(const QString& path) : settings_(path, QSettings::IniFormat) {}

std::optional<std::int64_t> QtSettingsStorage::readInt(std::string_view group,
                                                       std::string_view name) const {
    const QVariant v = settings_.value(keyOf(group, name));
    if (!v.isValid()) return std::nullopt;
    bool ok = false;
    // The value is read through its text, so one hand-edited as " 42 " still parses, while "4x"
    // gives nullopt.
    const qlonglong n = v.toString().trimmed().toLongLong(&ok);
    if (!ok) return std::nullopt;
    return n;
}

std::optional<std::string> QtSettingsStorage::readString(std::string_view group,
                                                         std::string_view name) const {
    const QVariant v = settings_.value(keyOf(group, name));
    if (!v.isValid()) return std::nullopt;
    return v.toString().toStdString();
}

void QtSettingsStorage::writeInt(std::string_view group, std::string_view name,
                                 std::int64_t value) {
    settings_.setValue(keyOf(group, name), static_cast<qlonglong>(value));
}

void QtSettingsStorage::writeString(std::string_view group, std::string_view name,
                                    const std::string& value) {
    settings_.setValue(keyOf(group, name), QString::fromStdString(value));
}

}  // namespace qx::ui
