/*
 * Hands a type code and raw bytes to decodeValue and compares the outcome and text that come back.
 * A string yields the bytes before its first NUL, a DWORD its unsigned decimal digits, and the
 * other types tried here no text. Data of 1024 bytes without a NUL is reported as unterminated,
 * for a string and for binary data alike.
 */
#include "core/registry/ValueText.h"
#include "platform/registry/Registry.h"

#include <QtTest>

using namespace platform::registry;
using namespace core::registry;

Q_DECLARE_METATYPE(ValueOutcome)

namespace {

// Lays the number out low byte first, whatever the host's byte order: 300 is 0x12C and becomes 2C
// 01 00 00.
QByteArray dword(quint32 number)
{
    QByteArray bytes(4, '\0');
    for (int i = 0; i < 4; ++i)
        bytes[i] = char((number >> (8 * i)) & 0xFF);
    return bytes;
}

// The result is one byte longer than length because of the NUL, so 1023 gives exactly 1024 bytes.
QByteArray text(int length, char fill = 'x')
{
    return QByteArray(length, fill) + '\0';
}

} // namespace

class TestRegistryValue : public QObject
{
    Q_OBJECT
private slots:
    void decode_data();
    void decode();
};

void TestRegistryValue::decode_data()
{
    QTest::addColumn<uint>("type");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<ValueOutcome>("outcome");
    QTest::addColumn<QByteArray>("text");

    // This local hides the helper of the same name, which is why a row below calls ::text.
    const auto text = ValueOutcome::Text;
    const auto unchanged = ValueOutcome::Unchanged;
    const auto unreadable = ValueOutcome::NoTerminator;

    // The explicit size keeps the NULs in the array: 21 characters, the NUL written out and the
    // literal's own. Without a size QByteArray would stop at the first NUL.
    QTest::newRow("REG_SZ") << TypeString << QByteArray("C:\\Tools\\msinfo32.exe\0", 23) << text
                            << QByteArray("C:\\Tools\\msinfo32.exe");
    QTest::newRow("REG_SZ stops at the first NUL")
        << TypeString << QByteArray("ab\0cd\0", 6) << text << QByteArray("ab");
    QTest::newRow("REG_SZ empty") << TypeString << QByteArray("\0", 1) << text << QByteArray();
    // A missing NUL is accepted in short data; it matters in the 1024-byte rows.
    QTest::newRow("REG_SZ without its NUL, room left")
        << TypeString << QByteArray("abc") << text << QByteArray("abc");
    QTest::newRow("REG_SZ Japanese bytes kept")
        << TypeString << QByteArray("ピコミル") + '\0' << text << QByteArray("ピコミル");
    QTest::newRow("REG_SZ 1023 bytes and NUL") << TypeString << ::text(1023) << text << QByteArray(1023, 'x');
    QTest::newRow("REG_SZ 1024 bytes, no NUL")
        << TypeString << QByteArray(1024, 'x') << unreadable << QByteArray();
    QTest::newRow("REG_DWORD 300") << TypeDword << dword(300) << text << QByteArray("300");
    QTest::newRow("REG_DWORD 261") << TypeDword << dword(261) << text << QByteArray("261");
    QTest::newRow("REG_DWORD 0") << TypeDword << dword(0) << text << QByteArray("0");
    QTest::newRow("REG_DWORD unsigned")
        << TypeDword << dword(0xFFFFFFFFu) << text << QByteArray("4294967295");
    // The bytes 2C 01 make 0x012C, which is 300, with the two absent high bytes taken as zero.
    QTest::newRow("REG_DWORD short data reads zeros")
        << TypeDword << QByteArray("\x2C\x01", 2) << text << QByteArray("300");
    QTest::newRow("REG_EXPAND_SZ found, no text")
        << TypeExpandString << QByteArray("%SystemRoot%\0", 13) << unchanged << QByteArray();
    QTest::newRow("REG_BINARY found, no text")
        << TypeBinary << QByteArray("\x01\x02", 2) << unchanged << QByteArray();
    QTest::newRow("REG_MULTI_SZ found, no text")
        << TypeMultiString << QByteArray("a\0b\0\0", 5) << unchanged << QByteArray();
    QTest::newRow("no data") << TypeString << QByteArray() << text << QByteArray();
    // The missing NUL outweighs the type: binary data is otherwise Unchanged, as in the next row,
    // where the last of the 1024 bytes is a NUL.
    QTest::newRow("binary filling the buffer, no NUL")
        << TypeBinary << QByteArray(1024, '\x7F') << unreadable << QByteArray();
    QTest::newRow("binary filling the buffer, NUL at the end")
        << TypeBinary << QByteArray(1023, '\x7F') + '\0' << unchanged << QByteArray();
}

void TestRegistryValue::decode()
{
    QFETCH(uint, type);
    QFETCH(QByteArray, data);
    QFETCH(ValueOutcome, outcome);
    QFETCH(QByteArray, text);

    // toStdString copies by size, so NULs inside the data reach decodeValue.
    const ValueText value = decodeValue(type, data.toStdString());
    QCOMPARE(value.outcome, outcome);
    QCOMPARE(QByteArray::fromStdString(value.text), text);
}

QTEST_APPLESS_MAIN(TestRegistryValue)
#include "tst_registryvalue.moc"
