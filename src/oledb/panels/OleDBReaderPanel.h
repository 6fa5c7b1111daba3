#pragma once

#include "common/ConnectorPanel.h"
#include "oledb/OleDBReader.h"

class ReaderPages;

/// What the panels of readOleDB and readOleDB2 share: the job, its pages and the table chooser.
class OleDBReaderPanel : public ConnectorPanel {
protected:
    /// `label` names the action in the log.
    OleDBReaderPanel(QWidget* parent, OleDBReader& action, const char* label)
        : ConnectorPanel(parent, action), label(label), reader(action)
    {
    }

    void bindJob(QComboBox* jobs, ReaderPages* pages, QAbstractButton* selectTable);
    /// Returns true, with the reason logged, when it fails.
    virtual bool openSession(ComPtr<IOpenRowset>& session) = 0;

    const char* const label;

private:
    /// Empty when the user chooses none.
    QString chooseTable(QWidget* parent);

    OleDBReader& reader;
};
