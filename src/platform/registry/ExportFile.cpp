/*
 * Answers registry calls from the text of an export file instead of a system registry. The file is
 * size-checked, decoded, joined into logical lines and parsed into a sorted map of case-folded key
 * paths, with case-folded value names below them. openKey reads the file again when a path
 * function was given, then hands out a number that stands for a key path; queryValue and closeKey
 * work on that number. Requests for write access are refused, and a broken line is skipped without
 * failing the rest of the file.
 */
#include "platform/registry/ExportFile.h"

#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QStringList>
#include <optional>

namespace platform::registry {

namespace {

const QChar Backslash = QLatin1Char('\\');

// Larger files are not registry exports the program needs; reading one would only cost memory.
constexpr qint64 MaxFileSize = qint64(16) * 1024 * 1024;

struct RootName
{
    Key handle;
    const char* longName;
    const char* shortName;
};

// The handles are the predefined Windows ones sign-extended from 32 bits: 0x80000003 becomes
// -0x7FFFFFFD. keyPath accepts either name but writes the long one, so both spellings meet at the
// same map key.
const RootName Roots[] = {
    { -0x80000000LL, "HKEY_CLASSES_ROOT", "HKCR" },
    { CurrentUser, "HKEY_CURRENT_USER", "HKCU" },
    { LocalMachine, "HKEY_LOCAL_MACHINE", "HKLM" },
    { -0x7FFFFFFD, "HKEY_USERS", "HKU" },
    { -0x7FFFFFFB, "HKEY_CURRENT_CONFIG", "HKCC" },
};

// Rights that only read: KEY_READ, GENERIC_READ and the 32/64-bit view flags.
constexpr std::uint32_t ReadOnlyRights = KeyRead | 0x80000000u | 0x0100u | 0x0200u;

// Storing and looking up both go through this; a map key that skipped it could be missed by a
// lookup in another case.
QString folded(const QString& text)
{
    return text.toCaseFolded();
}

// Empty parts are skipped, so stray backslashes do no harm: "A" and "\B\\C\" give "A\B\C", and an
// empty path gives the parent itself.
QString joinKey(const QString& parent, const QString& path)
{
    QString joined = parent;
    const QStringList parts = path.split(Backslash, Qt::SkipEmptyParts);
    for (const QString& part : parts)
        joined += Backslash + part;
    return joined;
}

// A quoted text starting at pos (at the opening quote); pos ends after the closing quote.
std::optional<QString> quoted(const QString& line, int& pos)
{
    // pos moves when a text was read and stays put on failure, which includes a missing closing
    // quote.
    if (pos >= line.size() || line[pos] != QLatin1Char('"'))
        return std::nullopt;
    QString text;
    for (int i = pos + 1; i < line.size(); ++i) {
        const QChar c = line[i];
        if (c == QLatin1Char('"')) {
            pos = i + 1;
            return text;
        }
        // The escaped character is consumed here, so an escaped quote does not end the text:
        // "a\"b" reads as a"b.
        if (c == Backslash && i + 1 < line.size()
            && (line[i + 1] == Backslash || line[i + 1] == QLatin1Char('"'))) {
            text += line[++i];
            continue;
        }
        // Any other backslash is taken as written, as hand-written Windows paths expect.
        text += c;
    }
    return std::nullopt;
}

void skipSpaces(const QString& line, int& pos)
{
    while (pos < line.size() && (line[pos] == QLatin1Char(' ') || line[pos] == QLatin1Char('\t')))
        ++pos;
}

// What follows a value's data: nothing, or a comment.
bool onlyComment(const QString& rest)
{
    const QString trimmed = rest.trimmed();
    return trimmed.isEmpty() || trimmed.startsWith(QLatin1Char(';'));
}

QString withoutComment(const QString& rest)
{
    // The first semicolon cuts, even one inside quotes, so this suits the unquoted forms of data:
    // "-", dword and hex.
    const int comment = rest.indexOf(QLatin1Char(';'));
    return (comment < 0 ? rest : rest.left(comment)).trimmed();
}

// Reads comma-separated bytes of one or two hex digits: "1,ff" gives 01 FF. An empty list is valid
// empty data, but an empty item, as after a trailing comma, fails the whole list.
std::optional<QByteArray> hexBytes(const QString& list)
{
    QByteArray bytes;
    const QString text = withoutComment(list);
    if (text.isEmpty())
        return bytes;
    const QStringList items = text.split(QLatin1Char(','));
    for (const QString& item : items) {
        const QString digits = item.trimmed();
        bool ok = false;
        const uint byte = digits.toUInt(&ok, 16);
        // A sign would slip past the length test, as in "+f", so it is turned down separately.
        if (!ok || digits.size() > 2 || digits.startsWith(QLatin1Char('+'))
            || digits.startsWith(QLatin1Char('-')))
            return std::nullopt;
        bytes.append(char(byte));
    }
    return bytes;
}

bool isTextType(std::uint32_t type)
{
    return type == TypeString || type == TypeExpandString || type == TypeMultiString;
}

// The data of a value line after its '=', or nullopt when broken. deleted is set for "name"=-.
std::optional<ExportValue> valueData(const QString& data, bool unicode, bool& deleted)
{
    // No result has two meanings, told apart by this flag: set, the value is to be removed; clear,
    // the line is broken and a value stored earlier stays.
    deleted = false;
    if (data.startsWith(QLatin1Char('"'))) {
        int pos = 0;
        const std::optional<QString> text = quoted(data, pos);
        if (!text || !onlyComment(data.mid(pos)))
            return std::nullopt;
        QByteArray bytes = text->toUtf8();
        // The closing zero is part of the data, so "ab" has three bytes and queryValue needs room
        // for all of them.
        bytes.append('\0');
        return ExportValue { TypeString, bytes };
    }
    // A quoted "-" was taken as text above, so a bare hyphen alone means removal.
    if (withoutComment(data) == QLatin1String("-")) {
        deleted = true;
        return std::nullopt;
    }
    if (data.startsWith(QLatin1String("dword:"), Qt::CaseInsensitive)) {
        const QString digits = withoutComment(data.mid(6));
        bool ok = false;
        const uint number = digits.toUInt(&ok, 16);
        if (!ok || digits.isEmpty() || digits.size() > 8 || !digits[0].isLetterOrNumber())
            return std::nullopt;
        // Lowest byte first, as Windows stores a DWORD: dword:00000102 becomes 02 01 00 00.
        QByteArray bytes(4, '\0');
        for (int i = 0; i < 4; ++i)
            bytes[i] = char((number >> (8 * i)) & 0xFF);
        return ExportValue { TypeDword, bytes };
    }
    std::uint32_t type = TypeBinary;
    QString list;
    if (data.startsWith(QLatin1String("hex:"), Qt::CaseInsensitive)) {
        list = data.mid(4);
    } else if (data.startsWith(QLatin1String("hex("), Qt::CaseInsensitive)) {
        const int close = data.indexOf(QLatin1String("):"));
        if (close < 0)
            return std::nullopt;
        // In "hex(2):41,00" close is 5, so one character from position 4 gives type 2, and the
        // list starts at 7. The type is itself hexadecimal and is not checked against the known
        // ones.
        const QString digits = data.mid(4, close - 4);
        bool ok = false;
        type = digits.toUInt(&ok, 16);
        if (!ok || digits.isEmpty() || digits.size() > 8 || !digits[0].isLetterOrNumber())
            return std::nullopt;
        list = data.mid(close + 2);
    } else {
        return std::nullopt;
    }
    std::optional<QByteArray> bytes = hexBytes(list);
    if (!bytes)
        return std::nullopt;
    // Texts given as bytes are UTF-16 in a version 5 file; the ANSI API hands them out converted.
    if (unicode && isTextType(type)) {
        // A UTF-16 unit takes two bytes, so an odd count cannot be whole text.
        if (bytes->size() % 2 != 0)
            return std::nullopt;
        QStringDecoder utf16(QStringDecoder::Utf16LE, QStringDecoder::Flag::Stateless);
        const QString text = utf16(*bytes);
        // Zeros pass through as characters: 41,00,00,00 becomes the two bytes 41 00.
        bytes = text.toUtf8();
    }
    return ExportValue { type, *bytes };
}

// Physical lines joined where a line ends with a backslash; comment lines are never joined.
QStringList logicalLines(const QString& text)
{
    QString normalized = text;
    // CR LF goes first; replacing lone CRs before it would turn one line end into two.
    normalized.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    normalized.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    const QStringList physical = normalized.split(QLatin1Char('\n'));
    QStringList lines;
    QString current;
    bool continuing = false;
    for (const QString& raw : physical) {
        const QString line = raw.trimmed();
        if (!continuing && line.startsWith(QLatin1Char(';'))) {
            lines.append(line);
            continue;
        }
        // Both halves are trimmed, so "hex:01,\" and an indented "02" join to "hex:01,02".
        current += line;
        if (current.endsWith(Backslash) && !current.startsWith(QLatin1Char(';'))) {
            current.chop(1);
            continuing = true;
            continue;
        }
        lines.append(current);
        current.clear();
        continuing = false;
    }
    // Text that ends right after a continuation backslash still yields what was gathered.
    if (!current.isEmpty())
        lines.append(current);
    return lines;
}

} // namespace

QString defaultExportFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/Pikomiru/registry.reg");
}

// Gives the form used as map key: long root name, single backslashes, folded case.
// "HKCU\Software\\X" becomes "hkey_current_user\software\x"; an unknown root gives an empty
// string, which readKeyLine takes as no key.
QString keyPath(const QString& path)
{
    const int split = path.indexOf(Backslash);
    const QString root = split < 0 ? path : path.left(split);
    for (const RootName& name : Roots) {
        if (root.compare(QLatin1String(name.longName), Qt::CaseInsensitive) == 0
            || root.compare(QLatin1String(name.shortName), Qt::CaseInsensitive) == 0)
            return folded(joinKey(QLatin1String(name.longName), split < 0 ? QString() : path.mid(split + 1)));
    }
    return {};
}

// A key also exists when the file lists just a key below it: [HKCU\A\B] implies HKCU\A. The path
// must already carry the long root name, since it is folded here but not otherwise normalised.
bool ExportContent::hasKey(const QString& path) const
{
    const QString key = folded(path);
    if (keys.count(key))
        return true;
    // The added backslash keeps a\bc from counting as below a\b. Keys below sort together, so
    // looking at the first one from here on is enough.
    const QString below = key + Backslash;
    const auto next = keys.lower_bound(below);
    return next != keys.end() && next->first.startsWith(below);
}

// The pointer leads into this map and must not be used after the value is erased or the content
// replaced. Null stands for a missing key or a missing name.
const ExportValue* ExportContent::value(const QString& keyPath, const QString& name) const
{
    const auto key = keys.find(folded(keyPath));
    if (key == keys.end())
        return nullptr;
    const auto value = key->second.find(folded(name));
    return value == key->second.end() ? nullptr : &value->second;
}

namespace {

// A key line ("[path]", or "[-path]" to remove the key and all below it). Returns the key that the
// value lines after it add to; empty when they add to none.
QString readKeyLine(ExportContent& content, const QString& line)
{
    // An empty result also drops the value lines that follow, so they do not land in the key
    // before.
    if (!line.endsWith(QLatin1Char(']')))
        return {};
    QString path = line.mid(1, line.size() - 2).trimmed();
    const bool remove = path.startsWith(QLatin1Char('-'));
    if (remove)
        path.remove(0, 1);
    QString key = keyPath(path);
    if (key.isEmpty())
        return {};
    if (!remove) {
        // Creates the entry even if no values follow, so that hasKey finds it; a key listed again
        // keeps its earlier values.
        content.keys[key];
        return key;
    }
    // Only the key and the run of keys below it, found in the sorted map: a file of many removals
    // must not scan every key for each.
    content.keys.erase(key);
    // The key is erased apart from this run because a sibling can sort between them: "a b" comes
    // after "a" but before "a\".
    const QString below = key + Backslash;
    auto end = content.keys.lower_bound(below);
    const auto begin = end;
    while (end != content.keys.end() && end->first.startsWith(below))
        ++end;
    content.keys.erase(begin, end);
    return {};
}

// A value line of key: "name"=data or @=data; data "-" deletes the value.
void readValueLine(ExportContent& content, const QString& key, const QString& line, bool unicode)
{
    int pos = 0;
    QString name;
    if (line.startsWith(QLatin1Char('@'))) {
        // The name stays empty, which is how the key's default value is stored.
        pos = 1;
    } else {
        const std::optional<QString> quotedName = quoted(line, pos);
        if (!quotedName)
            return;
        name = *quotedName;
    }
    skipSpaces(line, pos);
    if (pos >= line.size() || line[pos] != QLatin1Char('='))
        return;
    ++pos;
    skipSpaces(line, pos);
    bool deleted = false;
    const std::optional<ExportValue> value = valueData(line.mid(pos), unicode, deleted);
    // Lines apply in file order, so a later line for the same name, whatever its case, replaces or
    // deletes the earlier value.
    auto& values = content.keys[key];
    if (deleted)
        values.erase(folded(name));
    else if (value)
        values[folded(name)] = *value;
}

} // namespace

ExportContent parseRegistryExport(const QString& text)
{
    ExportContent content;
    const QStringList lines = logicalLines(text);
    int first = 0;
    while (first < lines.size() && lines[first].isEmpty())
        ++first;
    if (first == lines.size())
        return content;
    QString header = lines[first];
    // trimmed() does not remove a byte order mark, and the exact comparison below would fail on
    // one in text that did not come through decodeExportFile.
    if (header.startsWith(QChar(0xFEFF)))
        header.remove(0, 1);
    bool unicode = false;
    // The header settles how hex data of text types is read: as UTF-16 under version 5, as plain
    // bytes under REGEDIT4. Another first line gives empty content.
    if (header == QLatin1String("Windows Registry Editor Version 5.00"))
        unicode = true;
    else if (header != QLatin1String("REGEDIT4"))
        return content;

    QString current; // empty: no key to add values to
    for (int i = first + 1; i < lines.size(); ++i) {
        const QString& line = lines[i];
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')))
            continue;
        if (line.startsWith(QLatin1Char('[')))
            current = readKeyLine(content, line);
        else if (!current.isEmpty())
            readValueLine(content, current, line, unicode);
    }
    return content;
}

QString decodeExportFile(const QByteArray& bytes)
{
    const auto starts = [&](const char* mark, int size) { return bytes.startsWith(QByteArray(mark, size)); };
    QStringConverter::Encoding encoding = QStringConverter::Utf8;
    // Without a mark, a zero among the first two bytes shows UTF-16 and its order, given that the
    // text opens with an ASCII character: "W" is 57 00 in little endian and 00 57 in big endian.
    // Anything else is read as UTF-8.
    if (starts("\xFF\xFE", 2) || (bytes.size() >= 2 && bytes[0] != 0 && bytes[1] == 0))
        encoding = QStringConverter::Utf16LE;
    else if (starts("\xFE\xFF", 2) || (bytes.size() >= 2 && bytes[0] == 0 && bytes[1] != 0))
        encoding = QStringConverter::Utf16BE;
    QStringDecoder decoder(encoding);
    QString text = decoder(bytes);
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    return text;
}

// Failures come back as empty content, so openKey answers FileNotFound whether the file is absent,
// too large or no export.
ExportContent readRegistryExport(const QString& filePath)
{
    if (filePath.isEmpty())
        return {};
    const QFileInfo info(filePath);
    // Only a plain file: a pipe or device could block or never end.
    if (!info.isFile() || info.size() > MaxFileSize)
        return {};
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // One byte more than allowed is asked for, so a file that grew after the size test is refused
    // instead of parsed cut short.
    const QByteArray bytes = file.read(MaxFileSize + 1);
    if (bytes.size() > MaxFileSize)
        return {};
    return parseRegistryExport(decodeExportFile(bytes));
}

ExportFileRegistry::ExportFileRegistry(std::function<QString()> path)
    : path_(std::move(path))
{
}

// path_ stays empty here, which tells openKey to keep this content and read no file.
ExportFileRegistry::ExportFileRegistry(ExportContent content)
    : content_(std::move(content))
{
}

long ExportFileRegistry::openKey(Key root, const std::string& path, std::uint32_t access, Key& opened)
{
    // Tested before the handle and the file, so a request to write gets AccessDenied even for a
    // key that does not exist.
    if (access & ~ReadOnlyRights)
        return AccessDenied;
    QString base;
    // root may be a key opened earlier, with path relative to it, or one of the predefined roots.
    if (const auto handle = open_.find(root); handle != open_.end()) {
        base = handle->second;
    } else {
        for (const RootName& name : Roots) {
            if (name.handle == root)
                base = folded(QLatin1String(name.longName));
        }
    }
    if (base.isEmpty())
        return InvalidHandle;
    // Open handles hold paths, not data, so after this they answer from the new content too and
    // may find their key gone.
    if (path_)
        content_ = readRegistryExport(path_());
    const QString key = folded(joinKey(base, QString::fromStdString(path)));
    if (!content_.hasKey(key))
        return FileNotFound;
    // Numbers count up and are not reused after closeKey; on failure opened is left untouched.
    opened = nextHandle_++;
    open_[opened] = key;
    return Success;
}

QueryResult ExportFileRegistry::queryValue(Key key, const std::string& name, std::size_t bufferSize)
{
    const auto handle = open_.find(key);
    if (handle == open_.end())
        return { InvalidHandle, TypeNone, {} };
    const ExportValue* value = content_.value(handle->second, QString::fromStdString(name));
    if (!value)
        return { FileNotFound, TypeNone, {} };
    // A buffer of exactly the data's size is enough, closing zero included. MoreData comes without
    // the type or the size needed.
    if (std::size_t(value->data.size()) > bufferSize)
        return { MoreData, TypeNone, {} };
    return { Success, value->type, value->data.toStdString() };
}

void ExportFileRegistry::closeKey(Key key)
{
    // An unknown handle is ignored, as there is nothing to erase.
    open_.erase(key);
}

} // namespace platform::registry
