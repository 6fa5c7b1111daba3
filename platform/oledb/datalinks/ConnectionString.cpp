/*
 * Reads the text from front to back through a view of what is still unread, which the two helpers
 * shorten as they take plain and enclosed values off it. Both consume the ';' after a value. One
 * malformed setting discards the settings already read, so a caller gets no partial list.
 */
#include "datalinks/ConnectionString.h"

namespace {

/// Takes what comes before the next ';', and that too.
QStringView takeField(QStringView& rest)
{
    const qsizetype end = rest.contains(';') ? rest.indexOf(';') : rest.size();
    const QStringView field = rest.left(end);
    rest = rest.mid(std::min(end + 1, rest.size()));
    return field.trimmed();
}

// Expects `rest` to start with the opening character. A doubled closing character adds one to the
// value: from `"a""b";x` the value is `a"b` and `x` is left. Text between the closing character
// and the next ';' is an error.
bool takeEnclosedValue(QStringView& rest, QString& value)
{
    const QChar closing = rest.front() == '{' ? '}' : rest.front();
    for (qsizetype i = 1; i < rest.size(); ++i) {
        if (rest[i] == closing && (++i == rest.size() || rest[i] != closing)) {
            rest = rest.mid(i);
            return takeField(rest).isEmpty();
        }
        value += rest[i];
    }
    return false;
}

} // namespace

std::optional<std::vector<ConnectionSetting>> parseConnectionString(const QString& text)
{
    std::vector<ConnectionSetting> settings;
    for (QStringView rest = text; !(rest = rest.trimmed()).isEmpty();) {
        if (rest.front() == ';') {
            rest = rest.mid(1);
            continue;
        }
        const qsizetype equals = rest.indexOf('=');
        // In `a;b=c` the '=' belongs to a later setting, so `a` has none.
        if (equals < 0 || rest.left(equals).contains(';'))
            return std::nullopt;
        ConnectionSetting setting{rest.left(equals).trimmed().toString(), ""};
        rest = rest.mid(equals + 1).trimmed();
        setting.isEnclosed = rest.startsWith('"') || rest.startsWith('\'') || rest.startsWith('{');
        if (!setting.isEnclosed)
            setting.value += takeField(rest);
        else if (!takeEnclosedValue(rest, setting.value))
            return std::nullopt;
        settings.push_back(setting);
    }
    return settings;
}
