#include "core/FileOrdering.h"

#include "platform/Paths.h"

#include <QCollator>
#include <QLocale>
#include <QRegularExpression>
#include <algorithm>
#include <utility>
#include <vector>

namespace filenames {

QStringList matching(const QStringList& names, const QString& pattern)
{
    const QRegularExpression expression(
        QRegularExpression::wildcardToRegularExpression(pattern), QRegularExpression::CaseInsensitiveOption);
    QStringList matched;
    for (const QString& name : names) {
        // The expression engine takes only well-formed text; a name's raw bytes are not.
        if (expression.match(platform::displayPath(name)).hasMatch())
            matched.append(name);
    }
    return matched;
}

namespace {

// Whether the collator's sort keys order names as it compares them. Qt 6.4's keys on Windows end in
// bytes it never wrote (their buffer is sized in bytes and counted in characters), so that one name's
// two keys differ; there names are compared one pair at a time.
bool sortKeysWork(const QCollator& collator)
{
    static const bool work = [&] {
        const QString name = QStringLiteral("img1.bmp");
        return collator.sortKey(name).compare(collator.sortKey(name)) == 0
            && collator.sortKey(name).compare(collator.sortKey(QStringLiteral("IMG1.BMP"))) == 0;
    }();
    return work;
}

} // namespace

void sortForUser(QStringList& names)
{
    // Qt's C locale compares code points and ignores the numeric mode; the program speaks
    // Japanese, so a user gets Japanese order then.
    QLocale locale;
    if (locale.language() == QLocale::C)
        locale = QLocale(QLocale::Japanese, QLocale::Japan);
    QCollator collator(locale);
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // Names equal to the collator ("a.bmp", "A.bmp") still need a fixed order between refreshes.
    if (!sortKeysWork(collator)) {
        std::sort(names.begin(), names.end(), [&](const QString& a, const QString& b) {
            const int order = collator.compare(a, b);
            return order != 0 ? order < 0 : a < b;
        });
        return;
    }
    // Keys made once per name: a folder of photos can hold thousands.
    std::vector<std::pair<QCollatorSortKey, QString>> keyed;
    keyed.reserve(std::size_t(names.size()));
    for (const QString& name : std::as_const(names))
        keyed.emplace_back(collator.sortKey(name), name);
    std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
        const int order = a.first.compare(b.first);
        return order != 0 ? order < 0 : a.second < b.second;
    });
    names.clear();
    for (auto& entry : keyed)
        names.append(std::move(entry.second));
}

} // namespace filenames
