/*
 * Times the program's editors against a bare QPlainTextEdit with the same text, first for opening
 * it and then for typing in it. Opening builds a new editor within the timed loop, while typing
 * prepares each editor once and times only the keys. Both go through open(), so both start from a
 * shown editor whose lines have been laid out.
 */
#include "Benchmark.h"
#include "editors/KPlainTextEdit.h"
#include "editors/ScriptEdit.h"
#include "editors/SqlHighlighter.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QTest>

namespace {

const QString tenScriptLines = R"(/* One query for each month. */
function getSQL(i) {
    if (i >= 12 || userAskedAbort()) {
        return null; // the year is done
    }
    var month = Math.floor(i + 1.5), table = 'sales_' + month;
    for (var k = 0; k < columns.length; k++)
        print("reading " + columns[k] + " of " + table);
    return "select * from " + table + " where amount > 100";
}
)";

// Ends in a line break, as the script does, so that repeated copies join at whole lines: 200
// copies of 5 lines make 1,000.
const QString fiveSqlLines =
    R"(SELECT c.name, count(*) AS orders, round(sum(o.amount*1.21), 2) AS total -- with tax
FROM customer c INNER JOIN orders o ON o.customer_id=c.id
WHERE c.country IN ('BE', 'FR') AND o.shipped IS NULL /* still open */
  AND cast(o.created AS date) BETWEEN '2020-01-01' AND current_date
GROUP BY c.name HAVING count(*)>10 ORDER BY total DESC LIMIT 100;
)";

struct SqlBox : KPlainTextEdit {
    SqlBox() { new SqlHighlighter(document()); }
};

/// Shows the text with every line laid out, and coloured if the editor does that.
void open(QPlainTextEdit& editor, const QString& text)
{
    editor.setPlainText(text);
    editor.resize(800, 600);
    editor.show();
    QApplication::processEvents();
    // A plain text document lays a block out when its rectangle is asked for, so without this loop
    // the lines below the window would cost nothing.
    for (QTextBlock block = editor.document()->begin(); block.isValid(); block = block.next())
        editor.document()->documentLayout()->blockBoundingRect(block);
}

template<class Editor>
Times opening(const QString& text)
{
    return compare(
        [&] {
            Editor editor;
            open(editor, text);
            // The text ends in a line break, so the last block is empty. Two blocks before it is
            // the script's "return" line or the SQL's "AND cast" line, both of which hold
            // something to colour.
            require(!editor.document()->lastBlock().previous().previous().layout()->formats().isEmpty(),
                    "the text is not coloured");
        },
        [&] {
            QPlainTextEdit editor;
            open(editor, text);
        });
}

// Opens the text at once, outside the timing. The returned loop refers to the editor, which must
// outlive it.
Work typing(QPlainTextEdit& editor, const QString& text)
{
    open(editor, text);
    // Blocks count from 0, so the keys go to the start of the sixth line, "var month".
    editor.setTextCursor(QTextCursor(editor.document()->findBlockByNumber(5)));
    return [&editor] {
        for (int i = 0; i < 100; ++i) {
            // Backspace takes back the x, so the text does not grow from round to round. The 100
            // passes make 200 keys.
            for (const Qt::Key key : {Qt::Key_X, Qt::Key_Backspace}) {
                QTest::keyClick(&editor, key);
                QApplication::processEvents();
            }
        }
    };
}

const Benchmark editors("editors", [] {
    const QString script = tenScriptLines.repeated(500);
    report({.name = "ScriptEdit, opening 5,000 lines", .times = opening<ScriptEdit>(script), .target = 3});
    report({.name = "SQL box, opening 1,000 lines", .times = opening<SqlBox>(fiveSqlLines.repeated(200))});

    ScriptEdit ours;
    QPlainTextEdit plain;
    report({.name = "ScriptEdit, 200 keys in 5,000 lines",
            .times = compare(typing(ours, script), typing(plain, script))});
});

} // namespace
