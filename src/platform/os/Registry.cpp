/*
 * Keeps registry-style values in an INI file through QSettings. Each read or write opens its own
 * QSettings on the current file path, so a new path set by SetFile holds from the next call on.
 * The mutex guards that path alone, not the values. Writes and deletions are synced before they
 * return.
 */
#include "platform/os/Registry.h"

#include <QSettings>
#include <QStandardPaths>
#include <mutex>

namespace qz::os {
namespace {

std::mutex g_mutex;
std::string g_file;

std::string DefaultFile() {
    // The generic location holds no application name, so programs of different names share one
    // file.
    QString dir = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    if (dir.isEmpty()) dir = QStringLiteral(".");
    return (dir + QStringLiteral("/QZtek/registry.ini")).toStdString();
}

// "\\Software\\QZtek\\" + "SkorkaQZ" -> "Software/QZtek/SkorkaQZ".
QString SettingsKey(const std::string& key, const std::string& valueName) {
    // Only the key is split and cleared of empty parts; the value name is added afterwards as it
    // stands.
    QString k = QString::fromStdString(key);
    k.replace(QLatin1Char('\\'), QLatin1Char('/'));
    QStringList parts = k.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    parts << QString::fromStdString(valueName);
    return parts.join(QLatin1Char('/'));
}

QSettings Open() { return QSettings(QString::fromStdString(Registry::File()), QSettings::IniFormat); }

}  // namespace

void Registry::SetFile(const std::string& path) {
    std::lock_guard lock(g_mutex);
    g_file = path;
}

std::string Registry::File() {
    std::lock_guard lock(g_mutex);
    if (g_file.empty()) g_file = DefaultFile();
    return g_file;
}

std::optional<std::string> Registry::ReadString(const std::string& key, const std::string& valueName) {
    QSettings s = Open();
    QVariant v = s.value(SettingsKey(key, valueName));
    // An invalid variant means the value is absent; a stored empty text is valid and is returned,
    // so the fallback overload does not replace it.
    if (!v.isValid()) return std::nullopt;
    return v.toString().toStdString();
}

std::string Registry::ReadString(const std::string& key, const std::string& valueName, const std::string& fallback) {
    return ReadString(key, valueName).value_or(fallback);
}

bool Registry::WriteString(const std::string& key, const std::string& valueName, const std::string& value) {
    QSettings s = Open();
    s.setValue(SettingsKey(key, valueName), QString::fromStdString(value));
    s.sync();
    // Asked after the sync, since setValue alone may not have touched the file yet.
    return s.status() == QSettings::NoError;
}

std::optional<long long> Registry::ReadInteger(const std::string& key, const std::string& valueName) {
    QSettings s = Open();
    QVariant v = s.value(SettingsKey(key, valueName));
    if (!v.isValid()) return std::nullopt;
    bool ok = false;
    // An INI file holds text, so the number is parsed here; "abc" gives nothing rather than 0.
    long long r = v.toLongLong(&ok);
    if (!ok) return std::nullopt;
    return r;
}

void Registry::WriteInteger(const std::string& key, const std::string& valueName, long long value) {
    QSettings s = Open();
    s.setValue(SettingsKey(key, valueName), value);
    s.sync();
}

bool Registry::ValueExists(const std::string& key, const std::string& valueName) {
    QSettings s = Open();
    return s.contains(SettingsKey(key, valueName));
}

void Registry::DeleteValue(const std::string& key, const std::string& valueName) {
    QSettings s = Open();
    // QSettings also removes whatever is nested below this name; an absent name changes nothing.
    s.remove(SettingsKey(key, valueName));
    s.sync();
}

}  // namespace qz::os
