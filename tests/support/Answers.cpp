/*
 * Answers modal dialogs on a test's behalf. The public calls queue closures; an event filter on
 * the whole application sees a dialog being shown and has answer() run the oldest closure on it.
 * The queue must be empty again when the object dies, and the application must exist before it is
 * made.
 */
#include "support/Answers.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QProgressDialog>
#include <QTest>
#include <QTimer>

Answers::Answers()
{
    qApp->installEventFilter(this);
}

Answers::~Answers()
{
    EXPECT_TRUE(pending.empty()) << "a dialog that was expected did not open";
}

void Answers::press(const QString& buttonText)
{
    next([=](const WidgetDriver& dialog) { dialog.press(buttonText); });
}

void Answers::cancel()
{
    next([](const WidgetDriver& dialog) { QTest::keyClick(&dialog.window, Qt::Key_Escape); });
}

void Answers::columns(const QStringList& names)
{
    next([=](const WidgetDriver& dialog) {
        if (dialog.isVisible("pbNone"))
            dialog.click("pbNone");
        else
            dialog.type("leName", "");
        for (const QString& name : names)
            dialog.choose("lwColumns", name);
        dialog.press();
    });
}

void Answers::file(const QString& path)
{
    next([=](const WidgetDriver& dialog) {
        // Not key by key: the dialog's completer would open a pop-up that takes the keys.
        dialog.find("fileNameEdit").setProperty("text", path);
        // The slot is protected in QFileDialog, so it is invoked by name. Any other kind of dialog
        // makes the cast throw, which answer() reports.
        QMetaObject::invokeMethod(&dynamic_cast<QFileDialog&>(dialog.window), "accept");
    });
}

bool Answers::eventFilter(QObject* object, QEvent* event)
{
    auto* dialog = event->type() == QEvent::Show ? qobject_cast<QDialog*>(object) : nullptr;
    // The zero timer lets the dialog finish showing first; as its context object, a dialog deleted
    // meanwhile cancels the call.
    if (dialog && dialog->isModal() && !qobject_cast<QProgressDialog*>(dialog))
        QTimer::singleShot(0, dialog, [this, dialog] { answer(*dialog); });
    return false;
}

void Answers::answer(QDialog& dialog)
{
    if (auto* box = qobject_cast<QMessageBox*>(&dialog)) {
        messages.append(box->windowTitle() + ": " + box->text());
        if (box->buttons().size() <= 1)
            return box->accept();
    }
    try {
        if (pending.empty())
            throw std::invalid_argument("it was not expected");
        // Taken off the queue before it runs, because an answer may itself open a dialog that
        // needs the next one.
        const Answer answer = std::move(pending.front());
        pending.pop_front();
        answer(WidgetDriver(dialog));
        if (dialog.isVisible())
            throw std::invalid_argument("its answer left it open");
    } catch (const std::exception& problem) {
        ADD_FAILURE() << "dialog '" << dialog.windowTitle() << "': " << problem.what();
        // Closes the dialog so that the code waiting on it returns and the test can go on.
        dialog.reject();
    }
}

bool eventually(const std::function<bool()>& condition)
{
    constexpr int patienceInMilliseconds = 60000;
    return QTest::qWaitFor(condition, patienceInMilliseconds);
}
