#include "editors/SqlHighlighter.h"

#include "editors/Runs.h"
#include "editors/SqlWords.h"

#include <QCoreApplication>
#include <QSettings>

namespace {

enum BlockState { OutsideComment, InsideComment };

struct SettingsGroup {
    SqlStyle style;
    const char* name;
    Qt::GlobalColor color;
    QStringList (*words)() = nullptr;
};

constexpr SettingsGroup groups[] = {
    {SqlStyle::Number, "number", Qt::darkMagenta},
    {SqlStyle::Keyword, "keyword", Qt::darkYellow, sqlKeywordWords},
    {SqlStyle::Operator, "operator", Qt::darkRed, sqlOperatorWords},
    {SqlStyle::DataType, "data_type", Qt::darkBlue, sqlDataTypeWords},
    {SqlStyle::Function, "function", Qt::blue, sqlFunctionWords},
    {SqlStyle::Quotation, "quotation", Qt::darkGreen},
    {SqlStyle::LineComment, "singleline_comment", Qt::darkGreen},
    {SqlStyle::BlockComment, "multiline_comment", Qt::darkGreen},
};

/// A settings file gives a list of one entry back as its one text.
QVariantList wordsOf(const QVariant& value)
{
    return value.userType() == QMetaType::QString ? QVariantList{value} : value.toList();
}

} // namespace

SqlHighlighter::SqlHighlighter(QTextDocument* document) : QSyntaxHighlighter(document)
{
    QSettings settings(QSettings::defaultFormat(), QSettings::UserScope, QCoreApplication::organizationName(),
                       "sql.syntax");
    for (const SettingsGroup& group : groups) {
        settings.beginGroup(group.name);
        const QColor color(settings.value("color", QColor(group.color).name()).toString());
        formats[size_t(group.style)].setForeground(color);
        settings.setValue("color", color.name());
        if (group.words) {
            const QVariantList words = wordsOf(settings.value("list", group.words()));
            for (const QVariant& word : words)
                rules.addWord(word.toString(), group.style);
            settings.setValue("list", words);
        }
        settings.endGroup();
    }
    settings.sync();
}

void SqlHighlighter::highlightBlock(const QString& text)
{
    bool inComment = previousBlockState() == InsideComment;
    forEachRun(rules.scan(text, inComment), [this](int start, int length, SqlStyle style) {
        if (style != SqlStyle::Plain)
            setFormat(start, length, formats[size_t(style)]);
    });
    setCurrentBlockState(inComment ? InsideComment : OutsideComment);
}
