#pragma once

#include "common/FormWidget.h"
#include "common/PanelBindings.h"

#include <QStackedWidget>

namespace Ui {
class ReaderPages;
}

/// Where a reader's SQL comes from: a page each for the text, the getSQL script and the input column.
class ReaderPages : public FormWidget<QStackedWidget, Ui::ReaderPages> {
public:
    enum Page { Text, Script, Column };

    explicit ReaderPages(QWidget* parent);

    /// `label` names the script in the log of its test.
    void bindTo(PanelBindings& bind, const QString& label, QString& sql, QString& script, int& maxRuns,
                QString& column);

    /// An empty script is given a start from the SQL text. Only `Column` gives the action an input pin.
    void showPage(Page page, ActionItem& action);
    /// As if it were typed: it is stored when that edit ends.
    void typeSql(const QString& sql);
    /// A further row on the page `Column`, which takes the widget over.
    void addBelowColumn(QWidget* widget);
};
