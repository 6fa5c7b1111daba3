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

// A server may change a letter's case before it quotes a value, as PostgreSQL does with a name without
// quotes: secrets are found whatever their case.
constexpr Qt::CaseSensitivity anyCase = Qt::CaseInsensitive;

bool isSameLetter(QChar a, QChar b)
{
    return a == b || a.toCaseFolded() == b.toCaseFolded();
}

/// Each whole secret that stands as a value. Secrets that touch or overlap, as where a statement puts two
/// values side by side, are also one value: masked where the run of them stands alone.
void addWholeSecrets(QVector<Span>& spans, const QString& text, const QStringList& secrets)
{
    QVector<Span> found;
    for (const QString& secret : secrets)
        if (!secret.isEmpty() && secret != passwordMask)
            for (auto at = text.indexOf(secret, 0, anyCase); at >= 0;
                 at = text.indexOf(secret, at + 1, anyCase)) {
                found.append({int(at), int(at + secret.size())});
                if (standsAlone(text, int(at), secret))
                    spans.append(found.back());
            }
    std::sort(found.begin(), found.end());
    for (auto span = found.cbegin(); span != found.cend();) {
        const int start = span->first;
        int end = span->second;
        for (++span; span != found.cend() && span->first <= end; ++span)
            end = std::max(end, span->second);
        if (standsAlone(text, start, text.mid(start, end - start)))
            spans.append({start, end});
    }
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

/// Whether a message may have begun to quote a text at `at`, dropping what came before: at the start of the
/// text or of a line, after "..." or after a quote, as a server does that quotes a statement from where it
/// failed.
bool isCutBefore(const QString& text, int at)
{
    if (at == 0)
        return true;
    const QChar previous = text[at - 1];
    return previous == '\n' || previous == '\r' || previous == '\'' || previous == '"' ||
           previous == QChar(0x2026) || (at >= 3 && text.midRef(at - 3, 3) == QLatin1String("..."));
}

/// A piece of a secret of fewer characters tells too little to hide.
constexpr int shortestPiece = 4;

/// Whether a server that quotes a statement from one of its words on may begin to quote the secret at `i`.
bool beginsWordInside(const QString& secret, int i)
{
    return i > 0 && (!isWordCharacter(secret[i - 1]) || !isWordCharacter(secret[i]));
}

/// What the search for the pieces of one secret needs: its letters in one case, where its words begin, and
/// how much of its beginning the text read so far ends with, kept up as the text is read (as by Knuth, Morris
/// and Pratt), so that the time grows with the text and not with the secret's length.
struct PieceFinder {
    explicit PieceFinder(const QString& secret) : secret(secret), folded(secret.size(), Qt::Uninitialized)
    {
        std::transform(secret.cbegin(), secret.cend(), folded.begin(),
                       [](QChar c) { return c.toCaseFolded(); });
        // border[k]: the longest beginning, shorter than k, that the first k letters end with.
        border.assign(secret.size() + 1, 0);
        for (int k = 1, length = 0; k < int(secret.size()); ++k) {
            while (length > 0 && folded[k] != folded[length])
                length = border[length];
            length += folded[k] == folded[length];
            border[k + 1] = length;
        }
        for (int i = 1; i < int(secret.size()); ++i)
            if (beginsWordInside(secret, i))
                wordStarts.push_back(i);
    }

    void read(QChar c)
    {
        const QChar letter = c.toCaseFolded();
        if (matched == int(secret.size()))
            matched = border[matched];
        while (matched > 0 && folded[matched] != letter)
            matched = border[matched];
        matched += folded[matched] == letter;
    }

    const QString& secret;
    QString folded;
    std::vector<int> border;
    /// Where a server that quotes from a word on may begin to quote it.
    std::vector<int> wordStarts;
    /// The length of the longest beginning of the secret that the text read so far ends with.
    int matched = 0;
};

/// The length of the longest beginning of a secret, shorter than the secret, that ends at `end` and stands
/// alone where it begins (what follows a cut borders on no word); 0 when there is none.
int cutSecretBefore(const QString& text, int end, const std::vector<PieceFinder>& finders)
{
    int longest = shortestPiece - 1;
    for (const PieceFinder& finder : finders) {
        int length =
            finder.matched == int(finder.secret.size()) ? finder.border[finder.matched] : finder.matched;
        for (; length > longest; length = finder.border[length])
            if (beginsAlone(text, end - length, finder.secret)) {
                longest = length;
                break;
            }
    }
    return longest < shortestPiece ? 0 : longest;
}

/// The length of the longest piece of a secret that a message begins to quote at `start`, after a cut, from a
/// word inside the secret on: up to the secret's end where no word follows, or up to a cut; 0 when there is
/// none.
int cutSecretAfter(const QString& text, int start, const std::vector<PieceFinder>& finders)
{
    int longest = shortestPiece - 1;
    for (const PieceFinder& finder : finders) {
        const QString& secret = finder.secret;
        const int size = int(secret.size());
        for (const int i : finder.wordStarts) {
            if (size - i <= longest)
                break;
            int same = 0;
            while (i + same < size && start + same < text.size() &&
                   isSameLetter(text[start + same], secret[i + same]))
                ++same;
            const int end = start + same;
            if (i + same == size &&
                (end == text.size() || !isWordCharacter(secret.back()) || !isWordCharacter(text[end]))) {
                longest = std::max(longest, same);
                continue;
            }
            for (int length = same; length > longest; --length)
                if (isCut(text, start + length)) {
                    longest = length;
                    break;
                }
        }
    }
    return longest < shortestPiece ? 0 : longest;
}

/// Each beginning of a secret that a message has cut off, and each piece that it quotes after dropping the
/// secret's beginning.
void addCutSecrets(QVector<Span>& spans, const QString& text, const QStringList& secrets)
{
    std::vector<PieceFinder> finders;
    for (const QString& secret : secrets)
        if (secret.size() > shortestPiece)
            finders.emplace_back(secret);
    if (finders.empty())
        return;
    for (int at = 0; at <= text.size(); ++at) {
        if (at > 0 && isCut(text, at))
            if (const int length = cutSecretBefore(text, at, finders); length > 0)
                spans.append({at - length, at});
        if (at == text.size())
            break;
        if (isCutBefore(text, at))
            if (const int length = cutSecretAfter(text, at, finders); length > 0)
                spans.append({at, at + length});
        for (PieceFinder& finder : finders)
            finder.read(text[at]);
    }
}

/// Whether the text from `at` on may be where one of the secret's words begins or ends.
bool isWordBoundary(const QString& secret, int at)
{
    return at == 0 || at == int(secret.size()) || beginsWordInside(secret, at);
}

/// Whether the name is one or more whole words of the secret, in any case.
bool isWordsOf(QStringView name, const QString& secret)
{
    for (auto at = secret.indexOf(name, 0, anyCase); at >= 0; at = secret.indexOf(name, at + 1, anyCase))
        if (isWordBoundary(secret, int(at)) && isWordBoundary(secret, int(at + name.size())))
            return true;
    return false;
}

/// Each name that a message gives after ": " without quotes, up to the next blank, as SQLite does ("no such
/// column: x"), that is one or more words of a secret: a server that reads a secret as SQL names a word of
/// it.
void addNamedWords(QVector<Span>& spans, const QString& text, const QStringList& secrets)
{
    const QLatin1String colon(": ");
    for (int at = int(text.indexOf(colon)); at >= 0; at = int(text.indexOf(colon, at + 1))) {
        const int start = at + 2;
        int end = start;
        while (end < text.size() && !text[end].isSpace())
            ++end;
        const QStringView name = QStringView(text).mid(start, end - start);
        if (name.size() >= shortestPiece &&
            std::any_of(secrets.cbegin(), secrets.cend(),
                        [&](const QString& secret) { return isWordsOf(name, secret); }))
            spans.append({start, end});
    }
}

/// Each secret masked, and each cut beginning of one. They are found in the text as it stands, so that
/// neither a whole secret nor a beginning leaves a piece of the other shown where the two overlap, as a
/// secret does that begins a longer one up to a character of no word.
QString withSecretsAndBeginningsMasked(const QString& text, const QStringList& secrets)
{
    QVector<Span> spans;
    addWholeSecrets(spans, text, secrets);
    addCutSecrets(spans, text, secrets);
    addNamedWords(spans, text, secrets);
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

/// The secret, and the forms in which a statement, a connection string or a message may quote it: with the
/// quotes or the closing braces doubled inside, one kind at a time, and with a backslash before each quote
/// and backslash, as servers escape a text.
QStringList quotedForms(const QString& secret)
{
    QStringList forms{secret};
    for (const QChar special : {u'\'', u'"', u'}'})
        if (secret.contains(special))
            forms.append(QString(secret).replace(special, QString(2, special)));
    if (secret.contains('\'') || secret.contains('"') || secret.contains('\\'))
        forms.append(QString(secret).replace("\\", "\\\\").replace("'", "\\'").replace("\"", "\\\""));
    return forms;
}

QStringList withQuotedForms(const QStringList& secrets)
{
    QStringList all;
    for (const QString& secret : secrets)
        all += quotedForms(secret);
    all.removeDuplicates();
    std::stable_sort(all.begin(), all.end(), isLonger);
    return all;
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
    return withSecretsAndBeginningsMasked(text, withQuotedForms(secrets));
}

void keepSecret(const QString& value)
{
    const std::lock_guard lock(secretsMutex);
    QStringList& secrets = keptSecrets();
    if (value.isEmpty())
        return;
    for (const QString& form : quotedForms(value))
        if (!secrets.contains(form))
            secrets.insert(std::upper_bound(secrets.begin(), secrets.end(), form, isLonger), form);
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
