#include "common/Settings.h"

#include <QFile>

#include <optional>

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

/// The value's text after its "=", unescaped as the settings file does it, but for the commas, and the
/// blanks about them, which stay as they are.
QString unescaped(const QByteArray& line, int from)
{
    static constexpr char escapes[][2] = {{'a', '\a'}, {'b', '\b'},  {'f', '\f'}, {'n', '\n'},
                                          {'r', '\r'}, {'t', '\t'},  {'v', '\v'}, {'"', '"'},
                                          {'?', '?'},  {'\'', '\''}, {'\\', '\\'}};
    const auto isDigit = [](char c, int base) {
        const int value = c >= '0' && c <= '9'   ? c - '0'
                          : c >= 'a' && c <= 'f' ? c - 'a' + 10
                          : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                 : 99;
        return value < base ? value : -1;
    };
    QString text;
    qsizetype kept = 0; // what a closing blank may not be chopped from
    bool quoted = false;
    int i = from;
    const int end = line.size();
    while (i < end && isBlank(line[i]))
        ++i;
    while (i < end) {
        const char c = line[i++];
        if (c == '"') {
            quoted = !quoted;
            kept = text.size();
            if (!quoted)
                while (i < end && isBlank(line[i]))
                    ++i;
        } else if (c == '\\' && i < end) {
            const char e = line[i++];
            const auto* simple = std::find_if(std::begin(escapes), std::end(escapes),
                                              [e](const char* pair) { return pair[0] == e; });
            if (simple != std::end(escapes)) {
                text += QChar((*simple)[1]);
            } else if (const int base = e == 'x'             ? 16
                                        : isDigit(e, 8) >= 0 ? 8
                                                             : 0;
                       base && (base == 8 || (i < end && isDigit(line[i], 16) >= 0))) {
                uint value = base == 8 ? uint(isDigit(e, 8)) : 0;
                for (int digit; i < end && (digit = isDigit(line[i], base)) >= 0; ++i)
                    value = value * base + uint(digit);
                text += QChar(char16_t(value));
            } // any other escaped character is left out, as the settings file does
            kept = text.size();
        } else if (!quoted && (c == ';' || c == '\n' || c == '\r')) {
            break; // a comment follows
        } else {
            text += QChar(uchar(c)); // the file's bytes are Latin-1, and the rest is escaped
            if (quoted || !isBlank(c))
                kept = text.size();
        }
    }
    text.truncate(kept);
    return text;
}

/// The value of `key` (a "group/name" stands in the section [group]) in the settings file `content`, without
/// splitting it at commas; nothing when the file does not hold the key.
std::optional<QString> iniText(const QByteArray& content, const QString& key)
{
    const int slash = key.lastIndexOf('/');
    const QByteArray section = slash < 0 ? QByteArray("General") : key.left(slash).toLatin1();
    const QByteArray name = key.mid(slash + 1).toLatin1();
    QByteArray current = "General";
    std::optional<QString> text;
    for (const QByteArray& line : content.split('\n')) {
        const QByteArray trimmed = line.trimmed();
        if (trimmed.startsWith('[') && trimmed.endsWith(']')) {
            current = trimmed.mid(1, trimmed.size() - 2).trimmed();
        } else if (const int equals = line.indexOf('=');
                   equals > 0 && current == section && line.left(equals).trimmed() == name) {
            text = unescaped(line, equals + 1); // the last one counts
        }
    }
    return text;
}

} // namespace

void setSetting(const QString& key, const QVariant& value)
{
    QSettings settings = pluginSettings();
    // Left as lists, they would be written back with ", " between their parts.
    for (const QString& each : settings.allKeys())
        if (settings.value(each).userType() == QMetaType::QStringList)
            settings.setValue(each, settingText(each));
    settings.setValue(key, value);
}

QString settingText(const QString& key, const QString& defaultValue)
{
    const QSettings settings = pluginSettings();
    const QVariant value = settings.value(key, defaultValue);
    if (value.userType() != QMetaType::QStringList)
        return value.toString();
    if (QFile file(settings.fileName()); file.open(QIODevice::ReadOnly))
        if (const std::optional<QString> text = iniText(file.readAll(), key))
            return *text;
    return value.toStringList().join(','); // a list that the store holds as one
}
