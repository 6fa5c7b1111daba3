/*
 * Picks field names that stay distinct when readers compare them loosely. Each candidate is
 * reduced to a compared form and looked up in the set, which holds only such forms, while the
 * caller gets the bytes as `fit` made them.
 */
#include "gis/files/FieldNames.h"

#include <vector>

namespace {

// The cut at the NUL comes before the trimming, so blanks in front of it go too: "Ab ", a NUL and
// "x" become "ab".
QByteArray comparedName(QByteArray name)
{
    name.truncate(name.indexOf('\0') < 0 ? name.size() : name.indexOf('\0'));
    while (name.endsWith(' '))
        name.chop(1);
    for (char& byte : name)
        if (byte >= 'A' && byte <= 'Z')
            byte += 'a' - 'A';
    return name;
}

} // namespace

FieldNames::FieldNames() : taken{"geometry"} {}

QByteArray FieldNames::take(const QString& name, bool numbersEmpty, const Fit& fit)
{
    QString stem = name;
    while (stem.endsWith(' '))
        stem.chop(1);
    // Ends only once `fit` yields a new name, so a `fit` that shortens must cut the text and not
    // the suffix.
    for (int number = 0;; ++number) {
        // Readers take a name of blanks for an empty one.
        const QByteArray candidate = number == 0 && !(numbersEmpty && stem.isEmpty())
                                         ? fit(name, {})
                                         : fit(stem, '_' + QByteArray::number(number));
        if (const QByteArray compared = comparedName(candidate); !taken.contains(compared)) {
            taken.insert(compared);
            return candidate;
        }
    }
}

QList<QByteArray> FieldNames::takeAll(const QStringList& names, bool numbersEmpty, const Fit& fit,
                                      const std::function<QByteArray(const QString&)>& whole)
{
    QList<QByteArray> result;
    std::vector<bool> isKept;
    // For "Geometry" and "geometry_1", this pass keeps the second; the first then finds "geometry"
    // and "geometry_1" taken and becomes "Geometry_2".
    for (const QString& name : names) {
        result.append(fit(name, {}));
        const QByteArray compared = comparedName(result.last());
        isKept.push_back(!(numbersEmpty && compared.isEmpty()) && result.last() == whole(name) &&
                         !taken.contains(compared));
        if (isKept.back())
            taken.insert(compared);
    }
    for (int i = 0; i < names.size(); ++i)
        if (!isKept[i])
            result[i] = take(names[i], numbersEmpty, fit);
    return result;
}

QStringList attributeNames(const QStringList& columns, QStringList& renamed)
{
    const auto utf8 = [](const QString& text) { return text.toUtf8(); };
    // Nothing is shortened here, so a name changes only where it is blank or already taken.
    const QList<QByteArray> names = FieldNames().takeAll(
        columns, true, [&](const QString& text, const QByteArray& suffix) { return utf8(text) + suffix; },
        utf8);
    QStringList result;
    for (int i = 0; i < columns.size(); ++i) {
        result.append(QString::fromUtf8(names[i]));
        if (result.last() != columns[i])
            renamed.append(QString("'%1' as '%2'").arg(columns[i], result.last()));
    }
    return result;
}
