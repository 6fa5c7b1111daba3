#pragma once

#include <QPlainTextEdit>

#include <deque>
#include <mutex>

/// The latest entries of the log, errors and warnings in colour.
class LogView : public QPlainTextEdit {
public:
    explicit LogView(QWidget* parent = nullptr);

    /// Any thread may call it, at any rate: the entries are shown a few times a second.
    void add(int level, const QString& text);
    void showPending();

private:
    struct Entry {
        int level;
        QString text;
    };

    std::mutex mutex;
    std::deque<Entry> pending;
};
