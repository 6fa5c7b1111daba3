#include "common/SettingsFile.h"

#include <QHash>
#include <QTextCodec>

#include <algorithm>

// The rules are the settings store's own: where a line ends, what a section, a key and a value are, and
// how a value is unescaped and split at its commas.

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

bool isLineEnd(char c)
{
    return c == '\n' || c == '\r';
}

bool isSpace(char c)
{
    return isBlank(c) || isLineEnd(c);
}

bool isSpecial(char c)
{
    return isLineEnd(c) || c == '"' || c == ';' || c == '=' || c == '\\';
}

int hexValue(char c)
{
    return c >= '0' && c <= '9'   ? c - '0'
           : c >= 'a' && c <= 'f' ? c - 'a' + 10
           : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                  : -1;
}

struct Line {
    int start = 0;
    int end = 0;
    int equals = -1;
};

/// The next line from `position` on, which a quoted text or a closing backslash carries on over line ends,
/// and a comment ends. False at the end of the file.
bool readLine(const QByteArray& data, int& position, Line& line)
{
    const int size = data.size();
    bool inQuotes = false;
    line.equals = -1;
    line.start = position;
    while (line.start < size && isSpace(data[line.start]))
        ++line.start;
    int i = line.start;
    while (i < size) {
        while (i < size && !isSpecial(data[i]))
            ++i;
        if (i == size)
            break;
        const char c = data[i++];
        if (c == '=') {
            if (!inQuotes && line.equals < 0)
                line.equals = i - 1;
        } else if (isLineEnd(c)) {
            if (i == line.start + 1)
                ++line.start;
            else if (!inQuotes) {
                --i;
                break;
            }
        } else if (c == '\\') {
            if (i < size) {
                const char escaped = data[i++];
                if (i < size && isLineEnd(escaped) && isLineEnd(data[i]) && data[i] != escaped)
                    ++i;
            }
        } else if (c == '"') {
            inQuotes = !inQuotes;
        } else if (i == line.start + 1) { // a comment line
            while (i < size && !isLineEnd(data[i]))
                ++i;
            while (i < size && isSpace(data[i]))
                ++i;
            line.start = i;
        } else if (!inQuotes) {
            --i; // a comment after the value
            break;
        }
    }
    position = i;
    line.end = i;
    return line.end > line.start;
}

/// A key or a section's name: "%XX" and "%UXXXX" stand for a character, a backslash for a slash.
QString unescapedKey(const QByteArray& data, int from, int to)
{
    QString key;
    for (int i = from; i < to;) {
        const char c = data[i];
        if (c == '\\') {
            key += '/';
            ++i;
            continue;
        }
        const int digits = c == '%' && i + 1 < to && data[i + 1] == 'U' ? 4 : 2;
        const int first = i + 1 + (digits == 4);
        bool ok = false;
        const int value = c == '%' && first + digits <= to ? data.mid(first, digits).toInt(&ok, 16) : 0;
        if (ok) {
            key += QChar(char16_t(value));
            i = first + digits;
        } else {
            key += QChar(uchar(c));
            ++i;
        }
    }
    return key;
}

QByteArray escapedKey(const QString& key)
{
    QByteArray escaped;
    for (const QChar c : key) {
        const char16_t unit = c.unicode();
        if (unit == '/')
            escaped += '\\';
        else if ((unit >= 'a' && unit <= 'z') || (unit >= 'A' && unit <= 'Z') ||
                 (unit >= '0' && unit <= '9') || unit == '_' || unit == '-' || unit == '.')
            escaped += char(unit);
        else if (unit <= 0xFF)
            escaped += '%' + QByteArray::number(unit, 16).toUpper().rightJustified(2, '0');
        else
            escaped += "%U" + QByteArray::number(unit, 16).toUpper().rightJustified(4, '0');
    }
    return escaped;
}

/// A text as the store writes it: escaped, and quoted where a comma, a semicolon, an equals sign or a blank
/// at either end would change how it is read. What is not ASCII is escaped, as the file is not UTF-8.
void appendEscaped(QString text, QByteArray& out)
{
    if (text.startsWith('@'))
        text.prepend('@'); // a leading "@" marks a value of another type
    static constexpr std::pair<char16_t, const char*> simple[] = {
        {'\a', "\\a"}, {'\b', "\\b"}, {'\f', "\\f"}, {'\n', "\\n"}, {'\r', "\\r"},
        {'\t', "\\t"}, {'\v', "\\v"}, {'"', "\\\""}, {'\\', "\\\\"}};
    const int start = out.size();
    bool needsQuotes = false;
    bool afterNumber = false; // a hexadecimal digit would lengthen the escape before it
    for (const QChar c : text) {
        const char16_t unit = c.unicode();
        needsQuotes = needsQuotes || unit == ';' || unit == ',' || unit == '=';
        const bool isDigit = unit < 0x80 && hexValue(char(unit)) >= 0;
        const auto* escape = std::find_if(std::begin(simple), std::end(simple),
                                          [unit](const auto& pair) { return pair.first == unit; });
        if (unit == 0) {
            out += "\\0";
        } else if (escape != std::end(simple)) {
            out += escape->second;
        } else if (unit < 0x20 || unit >= 0x7F || (afterNumber && isDigit)) {
            out += "\\x" + QByteArray::number(unit, 16);
        } else {
            out += char(unit);
            afterNumber = false;
            continue;
        }
        afterNumber = escape == std::end(simple);
    }
    if (needsQuotes || (out.size() > start && (out[start] == ' ' || out.back() == ' '))) {
        out.insert(start, '"');
        out += '"';
    }
}

void chopBlanks(QString& text, int limit, QString* chopped)
{
    int end = text.size();
    while (end > limit && (text[end - 1] == ' ' || text[end - 1] == '\t'))
        --end;
    if (chopped)
        *chopped = text.mid(end);
    text.truncate(end);
}

/// The value between `from` and `to`, unescaped and split as the store does it.
SettingsValue parseValue(const QByteArray& data, int from, int to, bool isUtf8)
{
    static constexpr std::pair<char, char> simple[] = {{'a', '\a'}, {'b', '\b'},  {'f', '\f'}, {'n', '\n'},
                                                       {'r', '\r'}, {'t', '\t'},  {'v', '\v'}, {'"', '"'},
                                                       {'?', '?'},  {'\'', '\''}, {'\\', '\\'}};
    SettingsValue value;
    QString part;
    QString separator;
    bool inQuotes = false;
    bool partIsQuoted = false;
    int i = from;
    const auto skipBlanks = [&](QString* into) {
        for (; i < to && isBlank(data[i]); ++i)
            if (into)
                *into += data[i];
    };
    skipBlanks(nullptr);
    int chopLimit = 0; // escaped blanks are kept
    bool chops = true;
    while (i < to) {
        const char c = data[i];
        if (c == '\\') {
            if (++i >= to) {
                chops = false; // a lone backslash at the end keeps the blanks before it
                break;
            }
            const char e = data[i++];
            const auto* escape = std::find_if(std::begin(simple), std::end(simple),
                                              [e](const auto& pair) { return pair.first == e; });
            const int base = escape != std::end(simple)                     ? 0
                             : e == 'x' && i < to && hexValue(data[i]) >= 0 ? 16
                             : e >= '0' && e <= '7'                         ? 8
                                                                            : 0;
            if (escape != std::end(simple)) {
                part += QChar(escape->second);
            } else if (base) {
                uint number = base == 8 ? uint(e - '0') : 0;
                for (int digit; i < to && (digit = hexValue(data[i])) >= 0 && digit < base; ++i)
                    number = number * uint(base) + uint(digit);
                part += QChar(char16_t(number));
            } else if (isLineEnd(e) && i < to && isLineEnd(data[i]) && data[i] != e) {
                ++i; // a line that goes on on the next
            }        // any other escaped character is left out
            chopLimit = part.size();
        } else if (c == '"') {
            ++i;
            partIsQuoted = true;
            inQuotes = !inQuotes;
            if (!inQuotes) {
                skipBlanks(nullptr);
                chopLimit = part.size();
            }
        } else if (c == ',' && !inQuotes) {
            if (!partIsQuoted)
                chopBlanks(part, chopLimit, &separator);
            separator += ',';
            ++i;
            skipBlanks(&separator);
            value.parts.append(part);
            value.separators.append(separator);
            part.clear();
            separator.clear();
            partIsQuoted = false;
            chopLimit = 0;
        } else {
            int j = i + 1;
            while (j < to && data[j] != '\\' && data[j] != '"' && data[j] != ',')
                ++j;
            part += isUtf8 ? QString::fromUtf8(data.constData() + i, j - i)
                           : QString::fromLatin1(data.constData() + i, j - i);
            i = j;
        }
    }
    if (!partIsQuoted && chops)
        chopBlanks(part, chopLimit, nullptr);
    value.parts.append(part);
    return value;
}

} // namespace

QString SettingsValue::text() const
{
    QString text = parts.value(0);
    for (int i = 1; i < parts.size(); ++i)
        text += separators[i - 1] + parts[i];
    return text;
}

SettingsFile::SettingsFile(QByteArray content) : bytes(std::move(content))
{
    scan();
}

void SettingsFile::scan()
{
    entries.clear();
    bodyStart = bytes.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    sections = {{"", bodyStart, bodyStart}};
    Section* current = &sections.front();
    const auto physicalLineEnd = [this](int from) {
        const int size = bytes.size();
        while (from < size && !isLineEnd(bytes[from]))
            ++from;
        if (from < size)
            from += from + 1 < size && isLineEnd(bytes[from + 1]) && bytes[from + 1] != bytes[from] ? 2 : 1;
        return from;
    };
    Line line;
    for (int position = bodyStart; readLine(bytes, position, line);) {
        if (bytes[line.start] == '[') {
            int close = bytes.indexOf(']', line.start);
            if (close < 0 || close >= line.end)
                close = line.end;
            const QByteArray name = bytes.mid(line.start + 1, close - line.start - 1).trimmed();
            // As the store names it in its keys: "[]" is a section "/", whose keys no name reaches, and
            // no part of the general section.
            QString section;
            if (name.compare("general", Qt::CaseInsensitive) == 0)
                section = "";
            else if (name.compare("%general", Qt::CaseInsensitive) == 0)
                section = QString::fromLatin1(name.mid(1)) + '/';
            else
                section = unescapedKey(name, 0, name.size()) + '/';
            auto found = std::find_if(sections.begin(), sections.end(),
                                      [&](const Section& each) { return each.name == section; });
            if (found == sections.end())
                found = sections.insert(sections.end(), {section, 0, 0});
            current = &*found;
            current->after = physicalLineEnd(line.end);
            if (!current->header)
                current->header = current->after;
            continue;
        }
        if (line.equals < 0)
            continue;
        int keyEnd = line.equals;
        while (keyEnd > line.start && isBlank(bytes[keyEnd - 1]))
            --keyEnd;
        SettingsEntry entry;
        entry.section = current->name;
        // The store takes a byte order mark for the start of the key of the first line.
        const int keyStart = line.start == bodyStart ? 0 : line.start;
        entry.key = entry.section + unescapedKey(bytes, keyStart, keyEnd);
        entry.start = line.equals + 1;
        while (entry.start < line.end && isBlank(bytes[entry.start]))
            ++entry.start;
        entry.end = line.end;
        while (entry.end > entry.start && isBlank(bytes[entry.end - 1]))
            --entry.end;
        entries.push_back(entry);
        current->after = physicalLineEnd(line.end);
    }
}

SettingsValue SettingsFile::parse(const SettingsEntry& entry) const
{
    return parseValue(bytes, entry.start, entry.end, bodyStart > 0);
}

const SettingsEntry* SettingsFile::find(const QString& key) const
{
    // The store reads the sections in the order of their names, one that stands twice as one, and the last
    // entry in that order counts: the general section comes first wherever its "[General]" stands.
    const SettingsEntry* counted = nullptr;
    for (const SettingsEntry& entry : entries)
        if (entry.key == key && (!counted || !(entry.section < counted->section)))
            counted = &entry;
    return counted;
}

std::optional<SettingsValue> SettingsFile::value(const QString& key) const
{
    const SettingsEntry* entry = find(key);
    return entry ? std::optional(parse(*entry)) : std::nullopt;
}

namespace {

bool isList(const QVariant& value)
{
    return value.userType() == QMetaType::QStringList || value.userType() == QMetaType::QVariantList;
}

/// Whether the store reads `held` as `value`. A text that begins with "@" is never taken for one.
bool holds(const SettingsValue& held, const QVariant& value)
{
    const QStringList wanted = isList(value) ? value.toStringList() : QStringList{value.toString()};
    const auto isPlain = [](const QString& text) { return !text.startsWith('@'); };
    return !wanted.isEmpty() && std::all_of(wanted.begin(), wanted.end(), isPlain) && held.parts == wanted;
}

} // namespace

QByteArray SettingsFile::escaped(const QVariant& value)
{
    if (!isList(value)) {
        QByteArray out;
        appendEscaped(value.toString(), out);
        return out;
    }
    const QStringList list = value.toStringList();
    if (list.isEmpty())
        return "@Invalid()"; // as the store writes an empty list
    QByteArray out;
    for (const QString& item : list) {
        if (&item != &list.front())
            out += ", ";
        appendEscaped(item, out);
    }
    return out;
}

QByteArray SettingsFile::lineEnd() const
{
    const int lineFeed = bytes.indexOf('\n');
    return lineFeed > 0 && bytes[lineFeed - 1] == '\r' ? "\r\n" : "\n";
}

bool SettingsFile::set(const QString& key, const QVariant& value)
{
    // Where a value could go. A line typed by hand may leave a quote open, or end in a backslash, up to the
    // end of the file or of its section, which would take a line put after it for a part of its value: each
    // place is tried in turn, and taken only when the store reads there every other value as before and
    // this one as written.
    std::vector<QByteArray> candidates;
    if (const SettingsEntry* entry = find(key)) {
        if (holds(parse(*entry), value))
            return false;
        candidates.push_back(
            QByteArray(bytes).replace(entry->start, entry->end - entry->start, escaped(value)));
    } else {
        const int slash = key.indexOf('/');
        const QString section = slash < 0 ? QString() : key.left(slash);
        const QByteArray line = escapedKey(key.mid(slash + 1)) + '=' + escaped(value) + lineEnd();
        // The store takes a byte order mark for a part of the first line's key.
        const auto insert = [&](int at) {
            const bool endsLine = at == 0 || (at != bodyStart && isLineEnd(bytes[at - 1]));
            candidates.push_back(QByteArray(bytes).insert(at, endsLine ? line : lineEnd() + line));
        };
        const QString prefix = slash < 0 ? QString() : section + '/';
        const auto found = std::find_if(sections.begin(), sections.end(),
                                        [&](const Section& each) { return each.name == prefix; });
        if (found != sections.end()) {
            insert(found->after);
            insert(found->header);
        }
        const QByteArray header =
            '[' +
            (section.compare("general", Qt::CaseInsensitive) == 0 ? '%' + section.toLatin1()
                                                                  : escapedKey(section)) +
            ']' + lineEnd();
        if (found == sections.end()) {
            QByteArray atEnd = bytes;
            if (atEnd.size() > bodyStart && !isLineEnd(atEnd.back()))
                atEnd += lineEnd();
            if (atEnd.size() > bodyStart)
                atEnd += lineEnd();
            candidates.push_back(atEnd + header + line);
        }
        // Before everything else, which a header of the general section then follows.
        candidates.push_back(QByteArray(bytes).insert(
            bodyStart, (bodyStart ? lineEnd() : QByteArray()) +
                           (section.isEmpty() ? line : header + line + "[General]" + lineEnd())));
    }
    const SettingsValue wanted = *SettingsFile("k=" + escaped(value) + lineEnd()).value("k");
    for (QByteArray& candidate : candidates) {
        const SettingsFile trial(candidate);
        if (trial.keepsAllBut(*this, key, wanted)) {
            bytes = std::move(candidate);
            scan();
            return true;
        }
    }
    isUnwritable = true;
    return false;
}

bool SettingsFile::keepsAllBut(const SettingsFile& old, const QString& key, const SettingsValue& wanted) const
{
    const auto same = [](const SettingsValue& a, const SettingsValue& b) {
        return a.parts == b.parts && a.separators == b.separators;
    };
    // The entry that counts for each key, by the rule of `find`, in one pass.
    const auto counted = [](const SettingsFile& file) {
        QHash<QString, const SettingsEntry*> found;
        for (const SettingsEntry& entry : file.entries)
            if (const SettingsEntry*& held = found[entry.key]; !held || !(entry.section < held->section))
                held = &entry;
        return found;
    };
    const QHash<QString, const SettingsEntry*> mine = counted(*this);
    QHash<QString, const SettingsEntry*> theirs = counted(old);
    if (mine.size() != theirs.size() + !theirs.contains(key))
        return false;
    for (auto each = mine.begin(); each != mine.end(); ++each) {
        const SettingsEntry* before = theirs.value(each.key());
        if (each.key() == key ? !same(parse(**each), wanted)
                              : !before || !same(parse(**each), old.parse(*before)))
            return false;
    }
    return true;
}
