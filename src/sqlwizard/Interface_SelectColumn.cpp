#include "sqlwizard/Interface_SelectColumn.h"

#include "ui_Interface_SelectColumn.h"

Interface_SelectColumn::Interface_SelectColumn(QWidget* parent, DBColumnInfo* column, bool groupByMode)
    : FormWidget(parent), column(column)
{
    ui->lblName->setText(column->name);
    if (groupByMode)
        ui->cbSelected->setText(tr("in \"Group By\""));
    for (const auto& [code, box, alias] : choices()) {
        const QString stored = column->aliases.value(code);
        box->setChecked(column->flags[code]);
        alias->setText(stored.isEmpty() && code != DBColumnInfo::Ticked ? column->defaultAlias(code)
                                                                        : stored);
    }
    ui->cmbSort->setCurrentIndex(column->flags[DBColumnInfo::Sort]);
    connect(ui->pbOk, &QPushButton::clicked, this, &Interface_SelectColumn::store);
    connect(ui->pbCancel, &QPushButton::clicked, this, &QWidget::close);
}

/// DISTINCT changes no maximum or minimum, and is not offered for them.
std::vector<Interface_SelectColumn::Choice> Interface_SelectColumn::choices() const
{
    using enum DBColumnInfo::Code;
    return {
        {Ticked, ui->cbSelected, ui->leAliasName},
        {Count, ui->cbCount, ui->leAliasCount},
        {Avg, ui->cbAvg, ui->leAliasAvg},
        {Sum, ui->cbSum, ui->leAliasSum},
        {Max, ui->cbMax, ui->leAliasMax},
        {Min, ui->cbMin, ui->leAliasMin},
        {GroupConcat, ui->cbGC, ui->leAliasGC},
        {Count + Distinct, ui->cbCountD, ui->leAliasCountD},
        {Avg + Distinct, ui->cbAvgD, ui->leAliasAvgD},
        {Sum + Distinct, ui->cbSumD, ui->leAliasSumD},
        {GroupConcat + Distinct, ui->cbGCD, ui->leAliasGCD},
    };
}

void Interface_SelectColumn::store()
{
    column->aliases.resize(DBColumnInfo::CodeCount);
    for (const auto& [code, box, alias] : choices()) {
        column->flags[code] = box->isChecked();
        if (alias->text() != column->defaultAlias(code))
            column->aliases[code] = alias->text();
    }
    column->flags[DBColumnInfo::Sort] = ui->cmbSort->currentIndex();
    close();
}
