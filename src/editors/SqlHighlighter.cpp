/*
 * Builds the SQL rules and formats from the user's settings, then colours each block with them.
 * The constructor takes each colour and word list from the settings, or from the table of defaults
 * where a key is absent, and hands the resulting set to writeSettings. Afterwards the rules stay
 * fixed, and only the comment flag passes from block to block.
 */
#include "editors/SqlHighlighter.h"

#include "common/Settings.h"
#include "editors/Runs.h"
#include "editors/SqlWords.h"

#include <QCoreApplication>
#include <QSettings>

namespace {

enum BlockState { OutsideComment, InsideComment };

// A group without a word function has only a colour to set: the scan finds numbers, quotations and
// comments by itself.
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
    const QSettings settings(QSettings::defaultFormat(), QSettings::UserScope,
                             QCoreApplication::organizationName(), "sql.syntax");
    // Written in place, so that a list of one word stays a word that a person can read and edit.
    QVector<std::pair<QString, QVariant>> written;
    for (const SettingsGroup& group : groups) {
        const QString prefix = QString(group.name) + '/';
        const QColor color(settings.value(prefix + "color", QColor(group.color).name()).toString());
        formats[size_t(group.style)].setForeground(color);
        written.append({prefix + "color", color.name()});
        if (group.words) {
            // A stored list replaces the default one, the two are not merged. Since the list is
            // also written back, words added to the defaults later do not reach a user who already
            // has one.
            const QVariantList words = wordsOf(settings.value(prefix + "list", group.words()));
            for (const QVariant& word : words)
                rules.addWord(word.toString(), group.style);
            written.append({prefix + "list", words});
        }
    }
    writeSettings(settings.fileName(), written);
}

void SqlHighlighter::highlightBlock(const QString& text)
{
    // The first block has the previous state -1, which counts as outside.
    bool inComment = previousBlockState() == InsideComment;
    forEachRun(rules.scan(text, inComment), [this](int start, int length, SqlStyle style) {
        if (style != SqlStyle::Plain)
            setFormat(start, length, formats[size_t(style)]);
    });
    // The scan has set the flag to what holds at the end of the line. A changed state makes Qt
    // highlight the next block as well.
    setCurrentBlockState(inComment ? InsideComment : OutsideComment);
}
