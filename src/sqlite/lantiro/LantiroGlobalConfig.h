/*
 * Declares the dialog that ties the server's home field to the buttons depending on it and stores
 * the settings on confirmation.
 */
#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class LantiroGlobalConfig;
}

/// The plug-in's configuration dialog: locates, installs, starts and stops the local Lantiro server.
class LantiroGlobalConfig : public QDialog {
    Q_OBJECT

public:
    explicit LantiroGlobalConfig(QWidget* parent);
    // Defined in the .cpp file, because unique_ptr can delete the form only where its type is
    // complete.
    ~LantiroGlobalConfig() override;

private slots:
    void on_leWampHome_textChanged(const QString& home);
    void on_pbRunWAMPManager_clicked();
    void on_pbStopApache_clicked();
    void on_pbRunLantiro_clicked();
    void on_pkOk_clicked();
    void on_pbCancel_clicked() { reject(); }
    void on_pbDownload_clicked();
    void on_pbBrowseWampHome_clicked();
    void on_pbDeleteAllCache_clicked();
    void on_pbDeleteOldCache_clicked();
    void on_pbBrowseDataDir_clicked();

private:
    bool event(QEvent* event) override;

    QString home() const;
    bool hasManager() const;
    void showStatus(bool exists, const QString& file);
    /// Returns why it could not.
    QString storeDataDir();

    const std::unique_ptr<Ui::LantiroGlobalConfig> ui;
    // True until the constructor ends, so that filling in the stored home does not restart the
    // manager.
    bool loading = true;
};
