#pragma once

#include "editors/TextEdit.h"

class ScriptHighlighter;

/// The panels' editor for scripts.
class ScriptEdit : public TextEdit {
    Q_OBJECT

public:
    explicit ScriptEdit(QWidget* parent = nullptr);

private:
    ScriptHighlighter* highlighter;
};
