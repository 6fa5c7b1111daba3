#pragma once

#include "com/OleDB.h"
#include "odbcapi/Columns.h"
#include "odbcprovider/OdbcLink.h"

/// The results of an executed text, which has one for each of its statements. A failure is raised.
class OdbcResults {
public:
    explicit OdbcResults(std::shared_ptr<OdbcLink> link) : statement(std::move(link)) {}

    HRESULT execute(const QString& sql);
    /// For another way to make results: `call` gets the statement's handle, and answers as an execution does.
    HRESULT produce(const std::function<SQLRETURN(OdbcStatement&)>& call);

    /// Moves to the next result, which is the first after an execution. DB_S_NORESULT after the last.
    HRESULT advance();
    /// Moves on until a result has columns, and adds the row counts of those that it passes to
    /// `rowsAffected`.
    HRESULT advanceToRows(DBROWCOUNT& rowsAffected);
    /// Passes all that are left, so that no statement's error goes unseen.
    HRESULT finish(DBROWCOUNT& rowsAffected);

    LinkedStatement statement;
    // Of the current result:
    OdbcColumns columns;
    DBROWCOUNT rowCount = DB_COUNTUNAVAILABLE;

private:
    HRESULT raiseStatementError() const;

    enum class Place { BeforeFirst, Within, AfterLast } place = Place::AfterLast;
    SQLRETURN executionAnswer = SQL_SUCCESS;
};
