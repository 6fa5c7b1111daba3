#pragma once

// The groups of widgets that recur in the panels of the GIS actions.

#include "common/FormWidget.h"
#include "common/PanelBindings.h"
#include "gis/GeometryCells.h"

#include <QGroupBox>

namespace Ui {
class GeometryGroup;
class ErrorManagementRow;
class UserSqlRows;
} // namespace Ui

/// The formats that a combo box offers.
enum class Formats { All = PointFormat, WktAndBlobs = WktFormat };
enum class WktButton { ForWktOnly, Always };

/// Fills a combo box with the formats, and has the button beside it open the WKT designer.
void bindGeometryFormat(PanelBindings& bind, QComboBox* combo, QAbstractButton* wktButton, int& format,
                        Formats formats = Formats::All, WktButton visibility = WktButton::ForWktOnly);

/// A geometry column of pin 0, and its format.
class GeometryGroup : public FormWidget<QGroupBox, Ui::GeometryGroup> {
public:
    explicit GeometryGroup(QWidget* parent);
    void bindTo(PanelBindings& bind, QString& column, int& format, Formats formats = Formats::All,
                WktButton visibility = WktButton::ForWktOnly);
};

class ErrorManagementRow : public FormWidget<QWidget, Ui::ErrorManagementRow> {
public:
    explicit ErrorManagementRow(QWidget* parent);
    void bindTo(PanelBindings& bind, bool& continues);

private:
    void joinGrid();
};

/// The user's own commands to fill the work table and to register its geometry column.
class UserSqlRows : public FormWidget<QWidget, Ui::UserSqlRows> {
public:
    explicit UserSqlRows(QWidget* parent);

    template<class Action>
    void bindTo(PanelBindings& bind, Action& action)
    {
        bindTo(bind, action.userInsert, action.userInsertSQL, action.userMakeGeom, action.userMakeGeomSQL);
    }
    /// Other texts, and a line between the commands, for a panel that has more of them.
    void reword(const QString& introduction, const QString& insertCommand);
    /// Puts each editor beside its combo box, not below.
    void useOneRowEach();

private:
    void bindTo(PanelBindings& bind, bool& userInsert, QString& insert, bool& userMakeGeom,
                QString& makeGeom);
};
