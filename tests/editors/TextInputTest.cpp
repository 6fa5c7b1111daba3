#include "Editing.h"
#include "editors/KPlainTextEdit.h"

#include <QMenu>
#include <QScrollBar>
#include <QSignalSpy>

namespace {

void turnWheel(QWidget* widget, int delta, Qt::KeyboardModifiers modifiers)
{
    QWheelEvent event({5, 5}, widget->mapToGlobal({5, 5}), {}, {0, delta}, {}, modifiers, Qt::NoScrollPhase,
                      false);
    QApplication::sendEvent(widget, &event);
}

void sendFocus(QWidget& widget, QEvent::Type type)
{
    QFocusEvent event(type, Qt::TabFocusReason);
    QApplication::sendEvent(&widget, &event);
}

} // namespace

TEST_F(Editing, ZoomsWithCtrlAloneAndScrollsOtherwise)
{
    editor.setPlainText(QString("line\n").repeated(200));
    const struct {
        int from, delta, to;
    } cases[] = {{10, 120, 12}, {12, -120, 10}, {10, -120, 10}, {11, -120, 9}, {6, 120, 10}, {6, -120, 6}};
    for (const auto& [from, delta, to] : cases) {
        editor.document()->setDefaultFont(QFont(editor.font().family(), from));
        turnWheel(editor.viewport(), delta, Qt::ControlModifier);
        EXPECT_EQ(editor.document()->defaultFont().pointSize(), to) << from << ' ' << delta;
    }
    EXPECT_EQ(editor.verticalScrollBar()->value(), 0);

    turnWheel(side, 120, Qt::ControlModifier);
    turnWheel(side, -120, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(editor.document()->defaultFont().pointSize(), 10);
    EXPECT_GT(editor.verticalScrollBar()->value(), 0);
}

TEST(KPlainTextEdit, ReportsEachLossOfFocusAndRestoresTheCursor)
{
    KPlainTextEdit box;
    const QSignalSpy finished(&box, &KPlainTextEdit::editingFinished);
    setMarkedText(box, "select ^name| from t");
    sendFocus(box, QEvent::FocusIn);
    EXPECT_EQ(markedText(box), "select ^name| from t");

    sendFocus(box, QEvent::FocusOut);
    box.setPlainText("select code from t");
    sendFocus(box, QEvent::FocusIn);
    EXPECT_EQ(markedText(box), "select code| from t");

    sendFocus(box, QEvent::FocusOut);
    setMarkedText(box, "a|b");
    sendFocus(box, QEvent::FocusIn);
    EXPECT_EQ(markedText(box), "a|b");
    EXPECT_EQ(finished.size(), 2);
}

TEST(KPlainTextEdit, KeepsItsSelectionForTheContextMenu)
{
    KPlainTextEdit box;
    box.show();
    ASSERT_TRUE(eventually([&] { return box.hasFocus(); }));
    setMarkedText(box, "select ^name| from t");

    const std::unique_ptr<QMenu> menu(box.createStandardContextMenu());
    menu->popup({50, 50});
    QTest::mouseClick(menu.get(), Qt::LeftButton, {},
                      menu->actionGeometry(menu->findChild<QAction*>("edit-cut")).center());
    EXPECT_EQ(markedText(box), "select | from t");
}
