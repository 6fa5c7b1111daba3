#pragma once

#include "support/WidgetDriver.h"

#include <deque>
#include <utility>

class QDialog;

/// While it lives, answers the modal dialogs that open. Say the answers first, in order, then do what opens
/// the dialogs:
///
///     answers.columns({"id", "name"});
///     driver.click("pbPrimaryKeys");
///
/// A message box with one button needs no answer: it is noted and closed. Any other dialog without an
/// answer, and an answer that is never asked for, fail the test.
class Answers : private QObject {
public:
    using Answer = std::function<void(const WidgetDriver& dialog)>;

    Answers();
    ~Answers() override;

    /// `answer` works the next dialog, and must close it.
    void next(Answer answer) { pending.push_back(std::move(answer)); }
    void press(const QString& buttonText);
    void cancel();
    /// For either form of the column chooser. The columns must be among those that it offers.
    void columns(const QStringList& names);
    void file(const QString& path);

    /// "title: text" for each message box since the last call, a line each.
    QString takeMessages() { return std::exchange(messages, {}).join('\n'); }

private:
    bool eventFilter(QObject* object, QEvent* event) override;
    void answer(QDialog& dialog);

    std::deque<Answer> pending;
    QStringList messages;
};

/// Runs the event loop until the condition holds; false when it does not within a generous time.
bool eventually(const std::function<bool()>& condition);
