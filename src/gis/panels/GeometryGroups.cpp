#include "gis/panels/GeometryGroups.h"

#include "gis/panels/GisComponents.h"
#include "ui_ErrorManagementRow.h"
#include "ui_GeometryGroup.h"
#include "ui_UserSqlRows.h"

#include <QGridLayout>

void bindGeometryFormat(PanelBindings& bind, QComboBox* combo, QAbstractButton* wktButton, int& format,
                        Formats formats, WktButton visibility)
{
    static constexpr const char* names[] = {
        QT_TRANSLATE_NOOP("GeometryGroup", "Point Coordinates \"Latitude Longitude\""),
        QT_TRANSLATE_NOOP("GeometryGroup", "Rectangle \"Latitude1 Longitude1 Latitude2 Longitude2\""),
        QT_TRANSLATE_NOOP("GeometryGroup", "Geometry data in WKT format"),
        QT_TRANSLATE_NOOP("GeometryGroup", "Geometry data in HEX format"),
        QT_TRANSLATE_NOOP("GeometryGroup", "Geometry data in BASE64 format"),
    };
    std::vector<int> values;
    for (int value = int(formats); value <= Base64Format; ++value) {
        combo->addItem(QCoreApplication::translate("GeometryGroup", names[value]));
        values.push_back(value);
    }
    // The open list is wide enough for the longest name, so the closed box need not be.
    combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    combo->setMinimumContentsLength(16);
    setPopupWidth(combo, 28);
    bind.combo(combo, format, values);

    QObject::connect(wktButton, &QAbstractButton::clicked, [panel = bind.panel] { openWktDesigner(panel); });
    if (visibility == WktButton::ForWktOnly)
        bind.visibleWhen({wktButton}, [&format] { return format == WktFormat; });
}

GeometryGroup::GeometryGroup(QWidget* parent) : FormWidget(parent) {}

void GeometryGroup::bindTo(PanelBindings& bind, QString& column, int& format, Formats formats,
                           WktButton visibility)
{
    bind.column(ui->pbCol, column);
    bindGeometryFormat(bind, ui->cmbGeometryFormat, ui->pbWKT, format, formats, visibility);
}

ErrorManagementRow::ErrorManagementRow(QWidget* parent) : FormWidget(parent) {}

void ErrorManagementRow::bindTo(PanelBindings& bind, bool& continues)
{
    bind.combo(ui->cbErrMgt, continues, {false, true});
    joinGrid();
}

/// In a grid, the label and the combo box take the grid's columns, so that they line up with the rows above.
void ErrorManagementRow::joinGrid()
{
    auto* grid = parentWidget() ? qobject_cast<QGridLayout*>(parentWidget()->layout()) : nullptr;
    const int index = grid ? grid->indexOf(this) : -1;
    if (index < 0)
        return;
    int row = 0, column = 0, rowSpan = 0, columnSpan = 0;
    grid->getItemPosition(index, &row, &column, &rowSpan, &columnSpan);
    if (columnSpan < 2)
        return;
    grid->removeWidget(this);
    hide();
    grid->addWidget(ui->label_3, row, column);
    grid->addWidget(ui->cbErrMgt, row, column + 1, 1, columnSpan - 1);
}

UserSqlRows::UserSqlRows(QWidget* parent) : FormWidget(parent)
{
    ui->frame->hide();
}

void UserSqlRows::bindTo(PanelBindings& bind, bool& userInsert, QString& insert, bool& userMakeGeom,
                         QString& makeGeom)
{
    bind.combo(ui->cmbInsert, userInsert, {false, true});
    bind.text(ui->leInsert, insert);
    bind.combo(ui->cmbMakeGeometry, userMakeGeom, {false, true});
    bind.text(ui->leMakeGeometry, makeGeom);
}

void UserSqlRows::reword(const QString& introduction, const QString& insertCommand)
{
    ui->label_11->setText(introduction);
    ui->label_9->setText(insertCommand);
    ui->frame->show();
}

void UserSqlRows::useOneRowEach()
{
    layout()->removeWidget(ui->leInsert);
    layout()->removeWidget(ui->leMakeGeometry);
    ui->insertRow->addWidget(ui->leInsert, 1);
    ui->makeGeometryRow->addWidget(ui->leMakeGeometry, 1);
}
