#pragma once

#include "sqlite/ActionWriteSQLite.h"

/// "ExportToLantiro": writes an SQLite file as writeSQLite does, then publishes it as a dataset of Lantiro.
class ActionExportToLantiro : public ActionWriteSQLite {
public:
    /// At the start of `fileName`, it stands for Lantiro's data directory.
    static inline const QString dataDirPlaceholder = "<LantiroDataDir>";

    ActionExportToLantiro(const XMLNode& node, GlobalParameters* parameters);

    UpdateClassWidget* createInterface(QWidget* parent) override;
    QString outputDatabasePath() const override { return pathWith(lantiroDataDir); }

    bool usesDataDir() const { return expandString(fileName).startsWith(dataDirPlaceholder); }
    /// The data directory as it is now, or the error of its look-up.
    QString findDataDir() const;
    /// The output file, were this the data directory.
    QString pathWith(const QString& dataDir) const;

    /// Fills `lantiroDir`. Returns true when it has failed the run.
    bool resolveLantiroDir();
    /// With its single quotes doubled. Empty or "()" when there is nothing to publish.
    QString datasetId() const;
    /// The table's name as Lantiro is told it.
    QString publishedTable() const { return expandString(table).toLower().trimmed(); }

    bool publish;
    bool autoName;
    QString kName;
    bool cacheEnabled;
    bool deleteCache;
    bool acceleration1;
    bool acceleration2;
    bool userDefinedLantiro;
    QString lantiroINI;

    // Names, separated by commas.
    QString dateColumns;
    QString urlColumns;
    QString imageColumns;

    QString urlTemplate;
    QString urlTemplateLabel;
    QString imageTemplate;
    QString imageTemplateLabel;

    // Kept for the panel.
    bool asyncAcceleration;
    bool allowCustomDir;

    /// Not saved. It ends with a '/', or is the error of its look-up.
    QString lantiroDir;

private:
    bool prepareRun() override;
    bool resolveDataDir();
    void publishDataset() override;
    void deleteCachedResults() const;
    void accelerate() const;

    QString lantiroDataDir;
};
