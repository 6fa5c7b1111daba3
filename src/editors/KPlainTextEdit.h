#pragma once

#include "editors/ZoomPlainTextEdit.h"

#include <optional>

/// The panels' SQL box: reports the end of an edit, and finds its cursor again when the focus returns.
class KPlainTextEdit : public ZoomPlainTextEdit {
    Q_OBJECT

public:
    explicit KPlainTextEdit(QWidget* parent = nullptr) : ZoomPlainTextEdit(parent) {}

signals:
    /// At every loss of the focus, whether or not the text has changed.
    void editingFinished();

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    std::optional<int> savedPosition;
};
