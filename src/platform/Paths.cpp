#include "platform/Paths.h"

#include <QDir>
#include <QStringDecoder>
#include <QUrl>

namespace platform {
namespace {

constexpr char16_t rawByteBase = 0xDC00;

// Whether the unit at i stands for a byte. The second half of a surrogate pair can fall in the same
// range (U+1F4C1, the folder emoji, is D83D DCC1); it is part of a character.
bool isRawByteAt(QStringView text, qsizetype i)
{
    const char16_t unit = text[i].unicode();
    return unit >= rawByteBase + 0x80 && unit <= rawByteBase + 0xFF
        && !(i > 0 && text[i - 1].isHighSurrogate());
}

// Length of the valid UTF-8 sequence starting at bytes[i], or 0 when none does (overlong forms,
// surrogates and values past U+10FFFF are not valid).
int utf8SequenceLength(const QByteArray& bytes, qsizetype i)
{
    const auto byte = [&](qsizetype at) { return uchar(bytes.at(at)); };
    const uchar lead = byte(i);
    if (lead < 0x80)
        return 1;
    int length = 0;
    uchar low = 0x80;
    uchar high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0)
            low = 0xA0;
        else if (lead == 0xED)
            high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0)
            low = 0x90;
        else if (lead == 0xF4)
            high = 0x8F;
    } else {
        return 0;
    }
    if (i + length > bytes.size())
        return 0;
    for (int k = 1; k < length; ++k) {
        const uchar next = byte(i + k);
        const uchar min = k == 1 ? low : 0x80;
        const uchar max = k == 1 ? high : 0xBF;
        if (next < min || next > max)
            return 0;
    }
    return length;
}

QString readableName(const QString& name)
{
    if (!holdsRawBytes(name))
        return name;
    const QByteArray bytes = pathToBytes(name);
    QStringDecoder shiftJis("Shift_JIS", QStringDecoder::Flag::Stateless);
    if (shiftJis.isValid()) {
        QString decoded = shiftJis.decode(bytes);
        if (!shiftJis.hasError() && !decoded.contains(QChar::ReplacementCharacter))
            return decoded;
    }
    QString replaced = name;
    for (qsizetype i = 0; i < replaced.size(); ++i) {
        if (isRawByteAt(name, i))
            replaced[i] = QChar::ReplacementCharacter;
    }
    return replaced;
}

} // namespace

QChar nativeSeparator()
{
    return QDir::separator();
}

QString toNativePath(const QString& qtPath)
{
    return QDir::toNativeSeparators(qtPath);
}

QString pathFromBytes(const QByteArray& bytes)
{
    QString path;
    path.reserve(bytes.size());
    qsizetype start = 0; // of the valid run not yet added
    for (qsizetype i = 0; i < bytes.size();) {
        const int length = utf8SequenceLength(bytes, i);
        if (length > 0) {
            i += length;
            continue;
        }
        path += QString::fromUtf8(bytes.constData() + start, i - start);
        path += QChar(char16_t(rawByteBase + uchar(bytes.at(i))));
        start = ++i;
    }
    path += QString::fromUtf8(bytes.constData() + start, bytes.size() - start);
    return path;
}

QByteArray pathToBytes(const QString& path)
{
    if (!holdsRawBytes(path))
        return path.toUtf8();
    QByteArray bytes;
    bytes.reserve(path.size());
    qsizetype start = 0;
    for (qsizetype i = 0; i < path.size(); ++i) {
        if (!isRawByteAt(path, i))
            continue;
        bytes += QStringView(path).mid(start, i - start).toUtf8();
        bytes += char(path.at(i).unicode() - rawByteBase);
        start = i + 1;
    }
    bytes += QStringView(path).mid(start).toUtf8();
    return bytes;
}

QString localFilePathOfUri(const QString& text)
{
    if (!text.startsWith(QLatin1String("file:"), Qt::CaseInsensitive))
        return {};
    // Bytes that are not printable ASCII percent-encoded, the escapes there already kept, so that QUrl
    // reads the bytes as they are.
    QByteArray encoded;
    const QByteArray bytes = pathToBytes(text);
    for (const char byte : bytes) {
        const auto value = uchar(byte);
        if (value > 0x20 && value < 0x7F)
            encoded += byte;
        else
            encoded += '%' + QByteArray::number(value, 16).rightJustified(2, '0').toUpper();
    }
    QUrl url = QUrl::fromEncoded(encoded);
    if (!url.isValid() || !url.isLocalFile())
        return {};
    // This machine by name: on Windows a host would otherwise make it a share's path.
    if (url.host().compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        url.setHost(QString());
    return localFilePath(url);
}

bool holdsRawBytes(const QString& path)
{
    for (qsizetype i = 0; i < path.size(); ++i) {
        if (isRawByteAt(path, i))
            return true;
    }
    return false;
}

QString displayPath(const QString& path)
{
    if (!holdsRawBytes(path))
        return path;
    // Name by name: a Shift_JIS file name often lies in a folder whose name is UTF-8.
    const QList<QStringView> names = QStringView(path).split(nativeSeparator());
    QString shown;
    for (qsizetype i = 0; i < names.size(); ++i) {
        if (i > 0)
            shown += nativeSeparator();
        shown += readableName(names.at(i).toString());
    }
    return shown;
}

} // namespace platform
