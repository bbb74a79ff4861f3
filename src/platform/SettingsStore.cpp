#include "platform/SettingsStore.h"

#include "platform/Paths.h"
#include "platform/registry/Registry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSettings>
#include <QStandardPaths>
#include <QStringList>
#include <memory>

namespace platform {
namespace {

QString iniPath(const QString& folder, const QString& application)
{
    return QDir(folder).filePath(application + QLatin1Char('/') + application + QStringLiteral(".conf"));
}

// The INI file that holds the store, or an empty string when the store is the registry.
QString iniFileOf(const QString& folder, const QString& application)
{
    if (folder.isEmpty() && registry::hasSystemRegistry())
        return QString();
    const QString base
        = folder.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) : folder;
    return iniPath(base, application);
}

std::unique_ptr<QSettings> open(const QString& folder, const QString& application)
{
    const QString file = iniFileOf(folder, application);
    if (file.isEmpty())
        return std::make_unique<QSettings>(
            QSettings::NativeFormat, QSettings::UserScope, application, application);
    return std::make_unique<QSettings>(file, QSettings::IniFormat);
}

QString entry(const QString& section, const QString& key)
{
    return section + QLatin1Char('/') + key;
}

// Whether QSettings parses the whole text without an error: each line is a section header with
// its closing bracket or holds an '=' outside quotes. Lines are split as QSettings splits them:
// a quoted part or an escaped line end runs on to the next line, and a ';' outside quotes starts a
// comment that runs to the end of the line. A NUL byte counts as damage too: QSettings writes none,
// and a crash can leave a file zero-filled.
bool iniParses(QByteArrayView text)
{
    if (text.contains('\0'))
        return false;
    const auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    const auto isLineEnd = [](char c) { return c == '\n' || c == '\r'; };
    const qsizetype size = text.size();
    qsizetype i = 0;
    for (;;) {
        while (i < size && isSpace(text[i]))
            ++i;
        if (i == size)
            return true;
        if (text[i] == ';') {
            while (i < size && !isLineEnd(text[i]))
                ++i;
            continue;
        }
        const qsizetype start = i;
        bool inQuotes = false;
        bool hasEquals = false;
        while (i < size) {
            const char c = text[i];
            if (c == '\\') {
                // The escaped character, and the second half of an escaped CR LF or LF CR.
                i = qMin(i + 2, size);
                if (i < size && isLineEnd(text[i - 1]) && isLineEnd(text[i]) && text[i] != text[i - 1])
                    ++i;
                continue;
            }
            if (c == '"')
                inQuotes = !inQuotes;
            else if (!inQuotes && (isLineEnd(c) || c == ';'))
                break;
            else if (!inQuotes && c == '=')
                hasEquals = true;
            ++i;
        }
        const QByteArrayView line = text.sliced(start, i - start);
        if (line.startsWith('[') ? !line.contains(']') : !hasEquals)
            return false;
    }
}

struct IniFile
{
    bool damaged = false;
    QByteArray bytes;
};

// An absent file, or one that cannot be opened, is not damaged: QSettings reports what it meets.
IniFile readIni(const QString& path)
{
    IniFile ini;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return ini;
    ini.bytes = file.readAll();
    ini.damaged = !iniParses(ini.bytes);
    return ini;
}

bool holdsBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && file.size() == bytes.size() && file.readAll() == bytes;
}

// Keeps the bytes of a damaged file beside it, as file.damaged or, when that name holds an earlier
// damage, file.damaged.1, .2 and so on; a copy that already holds the same bytes serves again.
// Returns the copy's path, or an empty string when none could be written.
QString keepDamagedCopy(const QString& path, const QByteArray& bytes)
{
    const QFileDevice::Permissions permissions = QFile(path).permissions();
    for (int n = 0;; ++n) {
        QString name = path + QStringLiteral(".damaged");
        if (n > 0)
            name += QLatin1Char('.') + QString::number(n);
        QFile copy(name);
        // NewOnly: an earlier copy is never written over, even by another instance of the program.
        if (copy.open(QIODevice::WriteOnly | QIODevice::NewOnly, permissions)) {
            if (copy.write(bytes) == bytes.size() && copy.flush())
                return name;
            copy.remove();
            return QString();
        }
        const QFileInfo taken(name);
        if (!taken.exists() && !taken.isSymLink())
            return QString(); // not for want of a free name
        if (holdsBytes(name, bytes))
            return name;
    }
}

// Text holding bytes that are not UTF-8 is stored as those bytes: QSettings would write its lone
// surrogates as '?'.
QVariant storedForm(const QString& value)
{
    if (holdsRawBytes(value))
        return pathToBytes(value);
    return value;
}

std::optional<QString> textOf(const QVariant& stored)
{
    if (stored.typeId() == QMetaType::QByteArray)
        return pathFromBytes(stored.toByteArray());
    if (!stored.isValid() || !stored.canConvert<QString>())
        return std::nullopt;
    return stored.toString();
}

// The temporary copy a save writes before renaming it over the file: the file's name, a dot and six
// letters or digits that Qt picks.
bool isTemporaryCopyName(const QString& name, const QString& fileName)
{
    constexpr qsizetype PlaceholderLength = 6;
    if (name.size() != fileName.size() + 1 + PlaceholderLength || !name.startsWith(fileName)
        || name.at(fileName.size()) != QLatin1Char('.'))
        return false;
    for (qsizetype i = fileName.size() + 1; i < name.size(); ++i) {
        const char16_t c = name.at(i).unicode();
        if (!((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9')))
            return false;
    }
    return true;
}

} // namespace

SettingsStore::SettingsStore() = default;

SettingsStore::SettingsStore(const QString& folder)
    : folder_(folder)
{
}

std::optional<QString> SettingsStore::read(
    const QString& application, const QString& section, const QString& key) const
{
    const QString file = iniFileOf(folder_, application);
    // Decided on the file's bytes, not by QSettings: it reports a parse error only to the first
    // reader of a file in the process, and serves the half-parsed entries to every later one.
    if (!file.isEmpty() && readIni(file).damaged)
        return std::nullopt;
    const auto settings = open(folder_, application);
    if (settings->status() == QSettings::AccessError)
        return std::nullopt;
    return textOf(settings->value(entry(section, key)));
}

QString SettingsStore::get(
    const QString& application, const QString& section, const QString& key, const QString& defaultValue) const
{
    return read(application, section, key).value_or(defaultValue);
}

bool SettingsStore::save(
    const QString& application, const QString& section, const QString& key, const QString& value)
{
    keptCopy_.clear();
    const QString file = iniFileOf(folder_, application);
    const IniFile ini = file.isEmpty() ? IniFile() : readIni(file);
    if (ini.damaged) {
        keptCopy_ = keepDamagedCopy(file, ini.bytes);
        if (keptCopy_.isEmpty())
            return false; // overwrite nothing that could not be kept
    }
    const auto settings = open(folder_, application);
    if (settings->status() == QSettings::AccessError)
        return false;
    // Every entry of a damaged file read as absent; the file is written anew from that.
    if (ini.damaged)
        settings->clear();
    settings->setValue(entry(section, key), storedForm(value));
    settings->sync();
    if (settings->status() == QSettings::NoError)
        return true;
    // QSettings keeps the first error it met: a file it could not parse reads as failed even after
    // it has been written over. What is on disk now decides.
    return read(application, section, key) == value;
}

int SettingsStore::removeLeftovers(const QString& application) const
{
    const QString file = iniFileOf(folder_, application);
    if (file.isEmpty())
        return 0;
    const QFileInfo settingsFile(file);
    const auto leftovers = [&] {
        QStringList paths;
        const QFileInfoList entries
            = settingsFile.dir().entryInfoList(QDir::Files | QDir::Hidden | QDir::System);
        for (const QFileInfo& entry : entries) {
            if (isTemporaryCopyName(entry.fileName(), settingsFile.fileName()) && !entry.isSymLink()
                && entry.isFile())
                paths.append(entry.filePath());
        }
        return paths;
    };
    // The lock is taken only when there is something to remove: it is a file beside the store, which
    // a reader of the folder would see, and the store's folder may be gone by the time this runs.
    if (leftovers().isEmpty())
        return 0;
    // The lock QSettings holds while it saves: another instance's save in progress keeps its copy. A
    // lock left by a killed save is stale, and QLockFile takes it over.
    QLockFile lock(file + QStringLiteral(".lock"));
    if (!lock.tryLock(2000))
        return 0;
    int removed = 0;
    for (const QString& path : leftovers()) {
        if (QFile::remove(path))
            ++removed;
    }
    return removed;
}

QString SettingsStore::location(const QString& application) const
{
    return open(folder_, application)->fileName();
}

} // namespace platform
