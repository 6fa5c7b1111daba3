#pragma once

#include "common/FormWidget.h"
#include "sqlwizard/DBColumnInfo.h"

#include <QDialog>

class QCheckBox;
class QLineEdit;
namespace Ui {
class Interface_SelectColumn;
}

/// Chooses the tick, the aggregates, their aliases and the sort order of one column. OK changes the record.
class Interface_SelectColumn : public FormWidget<QDialog, Ui::Interface_SelectColumn> {
public:
    Interface_SelectColumn(QWidget* parent, DBColumnInfo* column, bool groupByMode);

private:
    struct Choice {
        int code;
        QCheckBox* box;
        QLineEdit* alias;
    };

    std::vector<Choice> choices() const;
    void store();

    DBColumnInfo* column;
};
