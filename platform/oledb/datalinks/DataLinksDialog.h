#pragma once

#include "com/Com.h"

#include <QDialog>

#include <memory>

namespace Ui {
class DataLinksDialog;
}

/// Lets the user compose a connection string for one of the providers.
class DataLinksDialog : public QDialog {
public:
    explicit DataLinksDialog(QWidget* parent);
    ~DataLinksDialog() override;

    /// Shows the dialog, then connects once. A failure, or Cancel, leaves its reason in the error object.
    HRESULT prompt();
    /// With the password.
    QString connectionString() const;

private:
    bool isSas() const;
    HRESULT tryConnection() const;
    void showTestResult();

    std::unique_ptr<Ui::DataLinksDialog> ui;
};
