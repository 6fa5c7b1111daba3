#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class LantiroDownload;
}

/// Downloads the bundle of Lantiro and UwAmp, checks its digest, unpacks it and starts it.
class LantiroDownload : public QDialog {
    Q_OBJECT

public:
    explicit LantiroDownload(QWidget* parent);
    ~LantiroDownload() override;

    bool installed = false;
    QString installDir;

private slots:
    void on_pbStart_clicked();
    void on_pbCancel_clicked() { reject(); }
    void on_pbBrowse_clicked();

private:
    bool download(const QString& url);
    bool unpack();
    QString archivePath() const;

    const std::unique_ptr<Ui::LantiroDownload> ui;
};
