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

QCollator userCollator()
{
    // Qt's C locale compares code points and ignores the numeric mode; the program speaks
    // Japanese, so a user gets Japanese order then.
    QLocale locale;
    if (locale.language() == QLocale::C)
        locale = QLocale(QLocale::Japanese, QLocale::Japan);
    QCollator collator(locale);
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    return collator;
}

// Names equal to the collator ("a.bmp", "A.bmp") still need a fixed order between refreshes.
bool comesBefore(const QCollator& collator, const QString& a, const QString& b)
{
    const int order = collator.compare(a, b);
    return order != 0 ? order < 0 : a < b;
}

} // namespace

void sortForUser(QStringList& names)
{
    const QCollator collator = userCollator();
    // Names equal to the collator ("a.bmp", "A.bmp") still need a fixed order between refreshes.
    if (!sortKeysWork(collator)) {
        std::sort(names.begin(), names.end(),
            [&](const QString& a, const QString& b) { return comesBefore(collator, a, b); });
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

QString neighbour(const QStringList& names, const QString& name, bool forward, Qt::CaseSensitivity nameCase)
{
    const auto same = std::find_if(names.begin(), names.end(),
        [&](const QString& listed) { return listed.compare(name, nameCase) == 0; });
    qsizetype place = same - names.begin();
    if (same != names.end()) {
        place += forward ? 1 : -1;
    } else {
        // Gone or renamed since: the names either side of where it would stand.
        const QCollator collator = userCollator();
        const auto after = std::lower_bound(names.begin(), names.end(), name,
            [&](const QString& a, const QString& b) { return comesBefore(collator, a, b); });
        place = (after - names.begin()) - (forward ? 0 : 1);
    }
    return place >= 0 && place < names.size() ? names.at(place) : QString();
}

} // namespace filenames
