#pragma once

#include <QPlainTextEdit>

/// A text box whose text grows and shrinks with Ctrl and the mouse wheel.
class ZoomPlainTextEdit : public QPlainTextEdit {
    Q_OBJECT

public:
    explicit ZoomPlainTextEdit(QWidget* parent = nullptr) : QPlainTextEdit(parent) {}

protected:
    void wheelEvent(QWheelEvent* event) override;
};
