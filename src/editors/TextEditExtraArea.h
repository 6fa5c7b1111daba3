#pragma once

#include <QWidget>

class TextEdit;

/// The strip beside a TextEdit's text. It hands its events to the editor.
class TextEditExtraArea : public QWidget {
public:
    explicit TextEditExtraArea(TextEdit* editor);

    QSize sizeHint() const override;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    TextEdit* editor;
};
