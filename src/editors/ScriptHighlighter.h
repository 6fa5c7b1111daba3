#pragma once

#include <QSyntaxHighlighter>

#include <array>

class ScriptEdit;

/// Colours the host's script language, and records what folding and bracket matching need.
class ScriptHighlighter : public QSyntaxHighlighter {
    Q_OBJECT

public:
    explicit ScriptHighlighter(ScriptEdit* editor);

public slots:
    /// Highlights one pair at the cursor: the one that ends there, else the one that starts there.
    void matchParentheses();

protected:
    void highlightBlock(const QString& text) override;

private:
    std::array<QTextCharFormat, 9> formats; ///< by ScriptStyle
    ScriptEdit* editor;
};
