#include "gis/files/FieldNames.h"

namespace {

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
    for (int number = 0;; ++number) {
        const QByteArray candidate = number == 0 && !(numbersEmpty && name.isEmpty())
                                         ? fit(name, {})
                                         : fit(stem, '_' + QByteArray::number(number));
        if (const QByteArray compared = comparedName(candidate); !taken.contains(compared)) {
            taken.insert(compared);
            return candidate;
        }
    }
}

QStringList attributeNames(const QStringList& columns, QStringList& renamed)
{
    FieldNames names;
    QStringList result;
    for (const QString& column : columns) {
        result.append(
            QString::fromUtf8(names.take(column, false, [](const QString& text, const QByteArray& suffix) {
                return text.toUtf8() + suffix;
            })));
        if (result.last() != column)
            renamed.append(QString("'%1' as '%2'").arg(column, result.last()));
    }
    return result;
}
