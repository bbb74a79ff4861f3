#include "platform/SettingsStore.h"

#include "platform/registry/Registry.h"

#include <QDir>
#include <QSettings>
#include <QStandardPaths>
#include <memory>

namespace platform {
namespace {

QString iniPath(const QString& folder, const QString& application)
{
    return QDir(folder).filePath(application + QLatin1Char('/') + application + QStringLiteral(".conf"));
}

std::unique_ptr<QSettings> open(const QString& folder, const QString& application)
{
    if (folder.isEmpty() && registry::hasSystemRegistry())
        return std::make_unique<QSettings>(
            QSettings::NativeFormat, QSettings::UserScope, application, application);
    const QString base
        = folder.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) : folder;
    return std::make_unique<QSettings>(iniPath(base, application), QSettings::IniFormat);
}

QString entry(const QString& section, const QString& key)
{
    return section + QLatin1Char('/') + key;
}

} // namespace

SettingsStore::SettingsStore() = default;

SettingsStore::SettingsStore(const QString& folder)
    : folder_(folder)
{
}

QString SettingsStore::get(
    const QString& application, const QString& section, const QString& key, const QString& defaultValue) const
{
    const auto settings = open(folder_, application);
    // A damaged or unreadable store gives the defaults rather than half-parsed values.
    if (settings->status() != QSettings::NoError)
        return defaultValue;
    const QVariant value = settings->value(entry(section, key));
    if (!value.isValid() || !value.canConvert<QString>())
        return defaultValue;
    return value.toString();
}

bool SettingsStore::save(
    const QString& application, const QString& section, const QString& key, const QString& value)
{
    const auto settings = open(folder_, application);
    if (settings->status() == QSettings::AccessError)
        return false;
    settings->setValue(entry(section, key), value);
    settings->sync();
    if (settings->status() == QSettings::NoError)
        return true;
    // QSettings keeps the first error it met: a file it could not parse reads as failed even after
    // it has been written over. What is on disk now decides.
    const auto written = open(folder_, application);
    return written->status() == QSettings::NoError && written->value(entry(section, key)) == value;
}

QString SettingsStore::location(const QString& application) const
{
    return open(folder_, application)->fileName();
}

} // namespace platform
