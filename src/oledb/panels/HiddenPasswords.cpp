#include "oledb/panels/HiddenPasswords.h"

#include <QHash>
#include <QRegularExpression>
#include <QStringList>

namespace {

const QString hidden = QStringLiteral("********");

/// The keyword (group 1) and the value (group 2) of a password: a keyword that ends in "pwd" or
/// "password", and a value enclosed in braces or quotes, whose closing character is doubled inside, or
/// running to the next ';'.
const QRegularExpression& passwordSetting()
{
    static const QRegularExpression setting(
        R"re((\w*(?:pwd|password))\s*=\s*(\{(?:[^}]|\}\})*\}|"(?:[^"]|"")*"|'(?:[^']|'')*'|[^;]+))re",
        QRegularExpression::CaseInsensitiveOption);
    return setting;
}

/// Each password value of `text` replaced by what `change(keyword, value)` makes of it.
template<class Change>
QString changePasswords(const QString& text, Change change)
{
    QString result;
    int end = 0;
    auto settings = passwordSetting().globalMatch(text);
    while (settings.hasNext()) {
        const auto setting = settings.next();
        result += text.midRef(end, setting.capturedStart(2) - end);
        result += change(setting.captured(1).toLower(), setting.captured(2));
        end = setting.capturedEnd(2);
    }
    return result += text.midRef(end);
}

bool namesAVariable(const QString& value)
{
    static const QRegularExpression variable(R"(^\$\{[^${}]+\}$)");
    return variable.match(value).hasMatch();
}

} // namespace

QString withPasswordsHidden(const QString& connection)
{
    return changePasswords(connection, [](const QString&, const QString& value) {
        return namesAVariable(value) ? value : hidden;
    });
}

QString withPasswordsRestored(const QString& shown, const QString& stored)
{
    // The passwords of each keyword in their order, so that removing one leaves the others in place.
    QHash<QString, QStringList> known;
    changePasswords(stored, [&known](const QString& keyword, const QString& value) {
        known[keyword].append(value);
        return value;
    });
    return changePasswords(shown, [&known](const QString& keyword, const QString& value) {
        QStringList& values = known[keyword];
        const QString original = values.isEmpty() ? value : values.takeFirst();
        return value == hidden ? original : value;
    });
}
