#pragma once

#include "oledb/OleDBReader.h"

/// readOleDB: the reader that keeps a connection string of its own.
class ActionOleDB : public OleDBReader {
public:
    ActionOleDB(XMLNode node, GlobalParameters* parameters);

    UpdateClassWidget* createInterface(QWidget* parent) override;

    QString connection;

protected:
    /// Reads no parameter.
    ActionOleDB(const CatalogueEntry& entry, const XMLNode& node, GlobalParameters* parameters);

    bool prepareRun() override;

private:
    void saveContent(QTextStream& out) override;
    bool openSession(ComPtr<IOpenRowset>& session, ComPtr<IDBInitialize>& dataSource) override;
};

/// readOleDB2: the reader that connects through a link of the graph, and expands variables in its SQL.
class ActionOleDB2 : public OleDBReader {
public:
    ActionOleDB2(XMLNode node, GlobalParameters* parameters);

    UpdateClassWidget* createInterface(QWidget* parent) override;

    QString oledbName;

private:
    void saveContent(QTextStream& out) override;
    bool openSession(ComPtr<IOpenRowset>& session, ComPtr<IDBInitialize>& dataSource) override;
    bool expandsVariables() const override { return true; }
};
