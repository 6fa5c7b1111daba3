#pragma once

// What the GIS panels, and that of readSQLite, start outside the application.

#include "common/FormWidget.h"

#include <QCoreApplication>
#include <QGroupBox>

class QAbstractButton;
class QLabel;
namespace Ui {
class GisComponentsGroup;
}

/// Fetches the archive of the setting "GIS/componentsUrl", checks it against "GIS/componentsSha256" and
/// unpacks it beside the application. Blocks until that has ended, and says how it went in message boxes.
void downloadSpatialiteComponents(QWidget* parent,
                                  const QString& applicationDir = QCoreApplication::applicationDirPath());

/// Opens the page of the setting "GIS/wktDesignerUrl" in the user's browser.
void openWktDesigner(QWidget* parent);

void downloadComponentsAtLink(QLabel* label);
void startSpatialiteGuiAtClick(QAbstractButton* button);

class GisComponentsGroup : public FormWidget<QGroupBox, Ui::GisComponentsGroup> {
public:
    explicit GisComponentsGroup(QWidget* parent);
    QAbstractButton* guiButton() const;
};
