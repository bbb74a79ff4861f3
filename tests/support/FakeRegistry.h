#pragma once

#include "platform/registry/Registry.h"

#include <QByteArray>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <map>

// A registry value as a test row gives it: a type of -1 for no value at all.
struct RegistryEntry
{
    int type = -1;
    QByteArray data;
};
Q_DECLARE_METATYPE(RegistryEntry)

// A REG_SZ value: the text and its NUL.
inline RegistryEntry stringEntry(const QByteArray& text)
{
    return { int(platform::registry::TypeString), text + '\0' };
}

// The data of a REG_DWORD value: four bytes, least significant first.
inline QByteArray dwordBytes(quint32 number)
{
    QByteArray bytes(4, '\0');
    for (int i = 0; i < 4; ++i)
        bytes[i] = char((number >> (8 * i)) & 0xFF);
    return bytes;
}

// A registry below HKEY_LOCAL_MACHINE that records which keys are opened with which rights.
class FakeRegistry : public platform::registry::Registry
{
public:
    using Key = platform::registry::Key;

    struct Value
    {
        std::uint32_t type = 0;
        std::string data;
    };
    // NOLINTBEGIN(misc-non-private-member-variables-in-classes): a fake the tests fill and read
    std::map<QString, std::map<QString, Value>> keys;
    QStringList opened;
    QList<std::uint32_t> rights;
    std::map<Key, QString> handles;
    // NOLINTEND(misc-non-private-member-variables-in-classes)

    // Puts the value under the key, made as needed; an entry of no value leaves both as they are.
    void set(const QString& key, const QString& name, const RegistryEntry& entry)
    {
        if (entry.type >= 0)
            keys[key][name] = { std::uint32_t(entry.type), entry.data.toStdString() };
    }

    long openKey(Key root, const std::string& path, std::uint32_t access, Key& key) override
    {
        opened << QString::fromStdString(path);
        rights << access;
        if (root != platform::registry::LocalMachine || !keys.count(QString::fromStdString(path)))
            return platform::registry::FileNotFound;
        key = next_++;
        handles[key] = QString::fromStdString(path);
        return platform::registry::Success;
    }
    platform::registry::QueryResult queryValue(
        Key key, const std::string& name, std::size_t bufferSize) override
    {
        namespace registry = platform::registry;
        if (!handles.count(key))
            return { registry::InvalidHandle, 0, {} };
        const auto& values = keys[handles[key]];
        const auto value = values.find(QString::fromStdString(name));
        if (value == values.end())
            return { registry::FileNotFound, 0, {} };
        if (value->second.data.size() > bufferSize)
            return { registry::MoreData, 0, {} };
        return { registry::Success, value->second.type, value->second.data };
    }
    void closeKey(Key key) override { handles.erase(key); }
    std::string textFromCodePage(const std::string& bytes) const override { return bytes; }

private:
    Key next_ = 100;
};
