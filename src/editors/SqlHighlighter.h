#pragma once

#include "editors/SqlRules.h"

#include <QSyntaxHighlighter>

#include <array>

/// Colours SQL. The colours and word lists come from the user's settings "sql.syntax", and are written
/// back there at once, so that the user finds every key to edit.
class SqlHighlighter : public QSyntaxHighlighter {
    Q_OBJECT

public:
    /// The document owns its highlighter.
    explicit SqlHighlighter(QTextDocument* document);

protected:
    void highlightBlock(const QString& text) override;

private:
    SqlRules rules;
    std::array<QTextCharFormat, 9> formats; ///< by SqlStyle
};
