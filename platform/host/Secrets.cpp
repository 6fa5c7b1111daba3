#include "host/Secrets.h"

#include <QHash>
#include <QRegularExpression>
#include <QVector>

#include <algorithm>
#include <functional>
#include <mutex>

namespace {

const QRegularExpression& passwordSetting()
{
    static const QRegularExpression setting(
        R"re((\w*(?:pwd|password))\s*=\s*(\{(?:[^}]|\}\})*\}|"(?:[^"]|"")*"|'(?:[^']|'')*'|[^;]+))re",
        QRegularExpression::CaseInsensitiveOption);
    return setting;
}

bool namesAVariable(const QString& value)
{
    static const QRegularExpression variable(R"(^\$\{[^${}]+\}$)");
    return variable.match(value).hasMatch();
}

/// The value without its braces or quotes, and without the doubling of its closing character inside.
QString unenclosed(const QString& value)
{
    const QChar first = value.front();
    const QChar closing = first == '{' ? QChar('}') : first;
    const bool isEnclosed = (first == '{' || first == '"' || first == '\'') && value.size() >= 2;
    if (!isEnclosed)
        return value.trimmed();
    return value.mid(1, value.size() - 2).replace(QString(2, closing), QString(closing));
}

bool isWordCharacter(QChar c)
{
    return c.isLetterOrNumber() || c == '_';
}

bool beginsAlone(const QString& text, int start, const QString& secret)
{
    return start == 0 || !isWordCharacter(secret.front()) || !isWordCharacter(text[start - 1]);
}

/// Whether the secret at `start` is a word of its own, or borders on no word where it begins or ends
/// with a word character.
bool standsAlone(const QString& text, int start, const QString& secret)
{
    const int end = start + secret.size();
    const bool freeAfter =
        end == text.size() || !isWordCharacter(secret.back()) || !isWordCharacter(text[end]);
    return beginsAlone(text, start, secret) && freeAfter;
}

/// Where a text shows a secret, or a beginning of one: the first character and the one past the last.
using Span = std::pair<int, int>;

void addWholeSecret(QVector<Span>& spans, const QString& text, const QString& secret)
{
    for (int at = text.indexOf(secret); at >= 0; at = text.indexOf(secret, at + 1))
        if (standsAlone(text, at, secret))
            spans.append({at, at + int(secret.size())});
}

bool isLonger(const QString& a, const QString& b)
{
    return a.size() > b.size();
}

/// Whether a message may have cut a quoted text off before `at`: at the end of the text or of a line, before
/// "..." or before a quote, as a server does that quotes only the first characters of a statement.
bool isCut(const QString& text, int at)
{
    if (at == text.size())
        return true;
    const QChar next = text[at];
    return next == '\n' || next == '\r' || next == '\'' || next == '"' || next == QChar(0x2026) ||
           text.midRef(at, 3) == QLatin1String("...");
}

/// The length of the longest beginning of a secret, shorter than the secret, that ends at `end` and stands
/// alone where it begins (what follows a cut borders on no word); 0 when there is none. A beginning of fewer
/// characters tells too little to hide.
int cutSecretBefore(const QString& text, int end, const QStringList& secrets)
{
    constexpr int shortestBeginning = 4;
    int longest = shortestBeginning - 1;
    for (const QString& secret : secrets) {
        // Only where the secret's first character stands may a beginning of it start: a long text with many
        // cuts is not compared at every length of every secret.
        const int first = end - std::min<int>(secret.size() - 1, end);
        const QStringRef reach = text.midRef(first, end - first);
        for (int start = first; end - start > longest; ++start) {
            const int found = reach.indexOf(secret.front(), start - first);
            if (found < 0 || end - (start = first + found) <= longest)
                break;
            if (text.midRef(start, end - start) == secret.leftRef(end - start) &&
                beginsAlone(text, start, secret))
                longest = end - start;
        }
    }
    return longest < shortestBeginning ? 0 : longest;
}

/// Each beginning of a secret that a message has cut off.
void addCutSecrets(QVector<Span>& spans, const QString& text, const QStringList& secrets)
{
    for (int end = 1; end <= text.size(); ++end)
        if (isCut(text, end))
            if (const int length = cutSecretBefore(text, end, secrets); length > 0)
                spans.append({end - length, end});
}

/// Each secret masked, and each cut beginning of one. They are found in the text as it stands, so that
/// neither a whole secret nor a beginning leaves a piece of the other shown where the two overlap, as a
/// secret does that begins a longer one up to a character of no word.
QString withSecretsAndBeginningsMasked(const QString& text, const QStringList& secrets)
{
    QVector<Span> spans;
    for (const QString& secret : secrets)
        if (!secret.isEmpty() && secret != passwordMask)
            addWholeSecret(spans, text, secret);
    addCutSecrets(spans, text, secrets);
    if (spans.isEmpty())
        return text;
    std::sort(spans.begin(), spans.end());
    QString result;
    int copied = 0;
    for (auto span = spans.cbegin(); span != spans.cend();) {
        int end = span->second;
        const int start = span->first;
        for (++span; span != spans.cend() && span->first < end; ++span)
            end = std::max(end, span->second);
        result += text.midRef(copied, start - copied);
        result += passwordMask;
        copied = end;
    }
    return result + text.midRef(copied);
}

/// Each password of a connection string, or of a message that quotes one, replaced by `change(keyword,
/// value)`. A password is the value of a keyword that ends in "pwd" or "password" (the keyword given in
/// lower case), enclosed in braces or quotes whose closing character is doubled inside, or running to the
/// next ';'.
QString replacePasswords(const QString& text,
                         const std::function<QString(const QString& keyword, const QString& value)>& change)
{
    QString result;
    int copied = 0;
    for (auto settings = passwordSetting().globalMatch(text); settings.hasNext();) {
        const QRegularExpressionMatch setting = settings.next();
        result += text.midRef(copied, setting.capturedStart(2) - copied);
        result += change(setting.captured(1).toLower(), setting.captured(2));
        copied = setting.capturedEnd(2);
    }
    return result += text.midRef(copied);
}

std::mutex secretsMutex;
/// The longest first.
QStringList& keptSecrets()
{
    static QStringList secrets;
    return secrets;
}

} // namespace

QStringList passwordsIn(const QString& text)
{
    QStringList passwords;
    replacePasswords(text, [&passwords](const QString&, const QString& value) {
        passwords.append(unenclosed(value));
        return value;
    });
    return passwords;
}

QString withPasswordsMasked(const QString& text)
{
    return replacePasswords(text, [](const QString&, const QString& value) {
        return namesAVariable(value) ? value : passwordMask;
    });
}

QString withPasswordsRestored(const QString& shown, const QString& stored)
{
    // The passwords of each keyword in their order, so that removing one leaves the others in place.
    QHash<QString, QStringList> known;
    replacePasswords(stored, [&known](const QString& keyword, const QString& value) {
        known[keyword].append(value);
        return value;
    });
    return replacePasswords(shown, [&known](const QString& keyword, const QString& value) {
        QStringList& values = known[keyword];
        const QString original = values.isEmpty() ? value : values.takeFirst();
        return value == passwordMask ? original : value;
    });
}

QString withSecretsMasked(const QString& text, const QStringList& secrets)
{
    QStringList ordered = secrets;
    std::stable_sort(ordered.begin(), ordered.end(), isLonger);
    return withSecretsAndBeginningsMasked(text, ordered);
}

void keepSecret(const QString& value)
{
    const std::lock_guard lock(secretsMutex);
    QStringList& secrets = keptSecrets();
    if (!value.isEmpty() && !secrets.contains(value))
        secrets.insert(std::upper_bound(secrets.begin(), secrets.end(), value, isLonger), value);
}

QString withKeptSecretsMasked(const QString& text)
{
    const std::lock_guard lock(secretsMutex);
    return withSecretsAndBeginningsMasked(text, keptSecrets());
}

bool holdsKeptSecret(const QString& text)
{
    const std::lock_guard lock(secretsMutex);
    const QStringList& secrets = keptSecrets();
    return std::any_of(secrets.cbegin(), secrets.cend(),
                       [&text](const QString& secret) { return text.contains(secret); });
}
