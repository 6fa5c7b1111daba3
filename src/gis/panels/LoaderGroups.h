#pragma once

// What the panels of loadShape and loadGeoPkg share.

#include "common/FormWidget.h"
#include "common/PanelBindings.h"

class GisFileLoader;
namespace Ui {
class FileSourceRow;
class LoaderSettings;
} // namespace Ui

/// A file name, or the input column that holds the names.
class FileSourceRow : public FormWidget<QWidget, Ui::FileSourceRow> {
public:
    explicit FileSourceRow(QWidget* parent);
    void bindTo(PanelBindings& bind, GisFileLoader& action, const QString& dialogTitle,
                const QString& filter);
};

/// The second tab: errors, file names and casts.
class LoaderSettings : public FormWidget<QWidget, Ui::LoaderSettings> {
public:
    explicit LoaderSettings(QWidget* parent);
    void bindTo(PanelBindings& bind, GisFileLoader& action);
};
