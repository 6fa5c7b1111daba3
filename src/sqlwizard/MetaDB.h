#pragma once

#include "sqlwizard/DBColumnInfo.h"

#include <QStringList>

#include <memory>

class GlobalParameters;

/// One open connection, asked about its catalogue. What fails gives an empty result.
class MetaDB {
public:
    virtual ~MetaDB() = default;

    /// Replaces `header` and `rows` by the statement's result.
    virtual void runQuery(const QString& sql) = 0;
    // Each list begins with the row "*", unless it is empty.
    virtual DBColumns getColumns(const QString& catalog, const QString& schema, const QString& table) = 0;
    virtual DBColumns describeSQL(const QString& sql) = 0;
    virtual bool isConnected() const = 0;

    /// The last column of that name, in any case; negative when there is none.
    int columnIndex(const QString& name) const;
    /// An empty name means the first column.
    QStringList columnValues(const QString& name) const;
    bool columnContains(int column, const QString& text) const;
    QString firstValue() const { return rows.empty() ? QString() : rows.front().value(0); }
    void setError(const QString& message);

    std::vector<QStringList> rows;
    QStringList header;

protected:
    void clearResult();
};

// They connect at once, and log why they cannot.
std::unique_ptr<MetaDB> openMetaODBC(const QString& linkName, const GlobalParameters* parameters);
std::unique_ptr<MetaDB> openMetaOleDB2(const QString& linkName, const GlobalParameters* parameters);
