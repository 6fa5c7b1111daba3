#include "common/Settings.h"

#include <QFile>

#include <optional>

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

bool isLineEnd(char c)
{
    return c == '\n' || c == '\r';
}

/// The value's text after its "=", unescaped as the settings file does it, but for the commas, and the
/// blanks about them, which stay as they are. A backslash at the end of a line goes on on the next, and so
/// does a quoted text. `i` goes to the end of the value's last line.
QString unescaped(const QByteArray& line, int& i)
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
        } else if (c == '\\' && i < end && isLineEnd(line[i])) {
            // \n, \r, \r\n and \n\r end a line.
            if (++i < end && isLineEnd(line[i]) && line[i] != line[i - 1])
                ++i;
        } else if (c == '\\') {
            if (i == end)
                break;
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
        } else if (!quoted && isLineEnd(c)) {
            --i;
            break;
        } else if (!quoted && c == ';') {
            while (i < end && !isLineEnd(line[i]))
                ++i;
            break; // a comment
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
    const int end = content.size();
    for (int i = 0; i < end;) {
        while (i < end && (isBlank(content[i]) || isLineEnd(content[i])))
            ++i;
        int lineEnd = i;
        while (lineEnd < end && !isLineEnd(content[lineEnd]))
            ++lineEnd;
        const QByteArray line = content.mid(i, lineEnd - i).trimmed();
        const int equals = content.indexOf('=', i);
        if (line.startsWith('[') && line.endsWith(']')) {
            current = line.mid(1, line.size() - 2).trimmed();
        } else if (!line.startsWith(';') && equals >= 0 && equals < lineEnd) {
            // A value can go on on the lines after it, which are then no keys of their own.
            const bool isWanted = current == section && content.mid(i, equals - i).trimmed() == name;
            lineEnd = equals + 1;
            const QString value = unescaped(content, lineEnd);
            if (isWanted)
                text = value; // the last one counts
        }
        i = lineEnd;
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
