#include "common/SqlText.h"

#include <QRegularExpression>

namespace {

QRegularExpression pattern(const QString& text)
{
    return QRegularExpression(text, QRegularExpression::CaseInsensitiveOption |
                                        QRegularExpression::UseUnicodePropertiesOption);
}

/// Any function but these may be the user's own, and write.
bool callsOnlyKnownFunctions(const QString& sql)
{
    static const QRegularExpression call = pattern(R"(([\w.$@"`\]]+)\s*\()");
    static const QRegularExpression known =
        pattern("^(select|from|join|on|using|where|and|or|not|in|exists|as|by|having|union|all|any|except|"
                "intersect|distinct|values|over|filter|case|when|then|else|between|like|top|"
                "count|sum|avg|min|max|stddev|variance|group_concat|string_agg|row_number|rank|lag|lead|"
                "cast|convert|coalesce|nullif|ifnull|isnull|nvl|iif|char|varchar|decimal|numeric|float|"
                "abs|round|floor|ceil|ceiling|mod|power|sqrt|lower|upper|trim|ltrim|rtrim|length|len|"
                "substr|substring|left|right|concat|instr|hex|date|time|datetime|strftime|extract|now|"
                "year|month|day|to_char|to_date|generate_series|(st_)?(astext|asbinary|x|y|area))$");
    for (auto calls = call.globalMatch(sql); calls.hasNext();)
        if (!calls.next().captured(1).contains(known))
            return false;
    return true;
}

} // namespace

// Dialects disagree on where a quoted text or a comment ends, so none is skipped: a doubtful word counts
// wherever it stands, and so does a comment that could hide a call.
bool isPlainQuery(const QString& script)
{
    static const QRegularExpression otherStatement =
        pattern(R"((^|;)\s*+(?!$|;|[(\s]*(select|with|values)\b))");
    static const QRegularExpression doubtful =
        pattern(R"(\b(into|insert|update|delete|merge|create|alter|drop|truncate|grant|revoke|deny|exec|)"
                R"(execute|call|set|backup|restore|dbcc|kill|shutdown|writetext|updatetext|enable|disable|)"
                R"(nextval|next\s+value)\b|/\*|--|#)");
    const QString sql = removeSQLCommentLines(script);
    return !sql.contains(otherStatement) && !sql.contains(doubtful) && callsOnlyKnownFunctions(sql);
}
