#pragma once

#include "oledb/ActionOleDB.h"

/// readSAS: reads each .sas7bdat file that matches a name as a table of the SAS provider.
class ActionReadSAS : public ActionOleDB {
public:
    ActionReadSAS(XMLNode node, GlobalParameters* parameters);

    UpdateClassWidget* createInterface(QWidget* parent) override;
    void setRunFunction() override { setStep<&ActionReadSAS::readSASRun>(); }
    bool hasSideEffects() const override { return false; }

    /// Its last part may hold wildcards.
    QString fileName;

private:
    void saveContent(QTextStream& out) override { ConnectorAction::saveContent(out); }
    bool prepareRun() override;

    bool acceptsTableWithoutColumns() override;
    bool openSASFile();
    int readSASRun();

    QStringList sasFiles; ///< whole paths
    int sasFileIndex = 0;
};
