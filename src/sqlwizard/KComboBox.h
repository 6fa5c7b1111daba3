#pragma once

#include <QComboBox>

/// A combo box that reports the end of an edit.
class KComboBox : public QComboBox {
    Q_OBJECT

public:
    explicit KComboBox(QWidget* parent = nullptr);

signals:
    /// When it loses the focus, and when its list has closed.
    void editingFinished();
    void returnPressed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
};
