#include "odbcprovider/OdbcWriter.h"

#include "host/CellFormat.h"
#include "odbcapi/Catalogue.h"
#include "odbcprovider/OdbcErrors.h"

#include <algorithm>

namespace {

using DriverKind = OdbcDriver::Kind;

bool isCritical(const RowErrors& errors)
{
    return !errors.empty() && !isDataError(errors.front().code);
}

SQLSMALLINT cTypeOf(DBTYPE type)
{
    return type == DBTYPE_R8 ? SQL_C_DOUBLE : type == DBTYPE_WSTR ? SQL_C_WCHAR : SQL_C_CHAR;
}

/// The state that a refused value deserves, where the driver gives it none or that of a warning.
QString stateOf(const OdbcDiagnostic& record, DriverKind driver)
{
    constexpr int sqliteConstraint = 19, sqliteMismatch = 20, mariaDBTruncated = 1265;
    if (driver == DriverKind::SQLite && record.nativeCode == sqliteConstraint)
        return "23000";
    const bool isMismatch = (driver == DriverKind::SQLite && record.nativeCode == sqliteMismatch) ||
                            (driver == DriverKind::MariaDB && record.nativeCode == mariaDBTruncated);
    return isMismatch ? "22018" : record.state;
}

} // namespace

HRESULT raiseBlockErrors(const std::vector<RowErrors>& rows)
{
    constexpr std::size_t mostRecords = 10;
    if (const auto critical = std::ranges::find_if(rows, isCritical); critical != rows.end()) {
        setErrorRecords(*critical);
        return critical->front().code;
    }
    RowErrors records;
    for (const RowErrors& row : rows)
        if (records.size() < mostRecords)
            records.insert(records.end(), row.begin(), row.end());
    if (records.empty())
        return S_OK;
    setErrorRecords(records);
    return std::ranges::any_of(rows, &RowErrors::empty) ? DB_S_ERRORSOCCURRED : records.front().code;
}

OdbcWriter::OdbcWriter(std::shared_ptr<OdbcLink> link, QString sql, std::vector<DBBINDING> bindings)
    : statement(std::move(link)), sql(std::move(sql)), bindings(std::move(bindings))
{
}

void OdbcWriter::add(const void* record)
{
    const auto* bytes = static_cast<const unsigned char*>(record);
    for (const DBBINDING& binding : bindings) {
        if (loadUnaligned<DBSTATUS>(bytes + binding.obStatus) == DBSTATUS_S_ISNULL) {
            values.push_back({nullptr, 0});
            continue;
        }
        const std::size_t size =
            binding.wType == DBTYPE_R8 ? sizeof(double) : loadUnaligned<DBLENGTH>(bytes + binding.obLength);
        unsigned char* copy = storage.alloc(size);
        std::memcpy(copy, bytes + binding.obValue, size);
        values.push_back({copy, size});
    }
}

std::vector<RowErrors> OdbcWriter::flush()
{
    const int count = int(values.size() / bindings.size());
    const RowErrors unprepared = count > blockCapacity ? prepare(count) : RowErrors();
    std::vector<RowErrors> errors(count, unprepared);
    if (unprepared.empty())
        sendAll(errors);
    values.clear();
    storage.reset();
    return errors;
}

RowErrors OdbcWriter::prepare(int capacity)
{
    const OdbcConnection& connection = statement.link->connection;
    block.reset();
    blockCapacity = 0;
    if (!SQL_SUCCEEDED(statement.handle.allocate(connection)))
        return errorsOf(connection.diagnostics());
    if (!SQL_SUCCEEDED(statement.handle.prepare(sql)))
        return errorsOf(statement.handle.diagnostics());

    block.emplace(statement.handle, connection.driver(), capacity);
    for (int k = 0; k < int(bindings.size()); ++k) {
        ParamDescription described;
        if (describeParameter(statement.handle, k, described) != SQL_SUCCESS)
            described = {};
        block->addColumn(bindingFor(connection.driver(), cTypeOf(bindings[k].wType), described));
    }
    if (connection.driver().describingEndsBatches() && !SQL_SUCCEEDED(statement.handle.prepare(sql)))
        return errorsOf(statement.handle.diagnostics());
    sendsSingly = capacity > 1 && namesTableWithoutRollback();
    blockCapacity = capacity;
    return {};
}

/// MariaDB's driver reports no row of a failed block as written, but a table such as a MyISAM one keeps those
/// before the bad one. Sent again, they would be there twice.
bool OdbcWriter::namesTableWithoutRollback() const
{
    if (statement.handle.driver().kind != DriverKind::MariaDB)
        return false;
    OdbcStatement query;
    query.allocate(statement.link->connection);
    query.execute(
        "SELECT table_name FROM information_schema.tables JOIN information_schema.engines USING (engine) "
        "WHERE transactions <> 'YES' "
        "AND table_schema NOT IN ('information_schema', 'mysql', 'performance_schema', 'sys')");
    const std::optional<OdbcColumns> columns = describeColumns(query);
    TextRows tables;
    return !columns || columns->empty() || readTextRows(query, *columns, tables) ||
           std::ranges::any_of(
               tables, [&](const QStringList& row) { return sql.contains(row[0], Qt::CaseInsensitive); });
}

void OdbcWriter::sendAll(std::vector<RowErrors>& errors)
{
    std::vector<int> waiting;
    for (int row = 0; row < int(errors.size()); ++row) {
        if (holdsNul(row))
            errors[row] = errorRecordsOf({{"22021", 0, "The database cannot store the character U+0000."}});
        else
            waiting.push_back(row);
    }

    RowErrors last;
    if (waiting.size() > 1 && !sendsSingly) {
        if ((last = send(waiting)).empty())
            return;
        // What was not written goes again, row by row, to tell the bad rows from the good.
        int place = 0;
        if (statusesHold && !statement.link->hasLostWork)
            std::erase_if(waiting, [&](int) { return block->wasApplied(place++); });
    }
    for (const int& row : waiting)
        errors[row] = last = isCritical(last) ? last : send({&row, 1});
}

RowErrors OdbcWriter::send(std::span<const int> rows)
{
    OdbcLink& link = *statement.link;
    if (link.hasLostWork)
        return errorsOf({});
    block->clear();
    for (const int row : rows)
        fill(row);
    // In a transaction PostgreSQL's driver undoes a failed block to a savepoint of its own, which may lie
    // after the first batches into which it cuts the block, or undoes the whole transaction, while its
    // statuses call those batches written. A savepoint around the block makes it all or nothing.
    const bool isMarked =
        rows.size() > 1 && link.isInTransaction && link.connection.driver().kind == DriverKind::PostgreSQL;
    OdbcStatement mark;
    if (isMarked && !(SQL_SUCCEEDED(mark.allocate(link.connection)) &&
                      SQL_SUCCEEDED(mark.execute("SAVEPOINT quorvela_block"))))
        return errorsOf(mark.diagnostics());
    const BlockResult result = statement.interruptibly([this] { return block->execute(); });
    statusesHold = result.failed() && !isMarked;
    if (result.failed()) {
        // Where the savepoint is gone, so is the transaction, and the one that the driver began for the
        // statement that found it gone is aborted.
        if (isMarked && !SQL_SUCCEEDED(mark.execute("ROLLBACK TO SAVEPOINT quorvela_block"))) {
            link.connection.rollBack();
            link.hasLostWork |= link.hasUncommittedWork;
        }
        return errorsOf(result.diagnostics);
    }
    if (result.rowCount == 0)
        if (OdbcDiagnostics unreported = unreportedErrors(link.connection); !unreported.empty())
            return errorsOf(std::move(unreported));
    link.hasUncommittedWork |= link.isInTransaction && result.rowCount > 0;
    if (isMarked && !SQL_SUCCEEDED(mark.execute("RELEASE SAVEPOINT quorvela_block")))
        return errorsOf(mark.diagnostics());
    return {};
}

void OdbcWriter::fill(int row)
{
    for (int k = 0; k < int(bindings.size()); ++k) {
        const auto [bytes, size] = values[row * bindings.size() + k];
        if (!bytes)
            block->setNull(k);
        else if (bindings[k].wType == DBTYPE_R8)
            block->setDouble(k, loadUnaligned<double>(bytes));
        else
            std::memcpy(block->textSlot(k, size), bytes, size);
    }
    block->endRow();
}

/// Only for a driver that would cut the text there.
bool OdbcWriter::holdsNul(int row) const
{
    for (std::size_t k = 0; k < bindings.size() && !statement.handle.driver().sendsNulCharacters(); ++k) {
        const auto [bytes, size] = values[row * bindings.size() + k];
        for (std::size_t i = 0; bindings[k].wType == DBTYPE_WSTR && i < size; i += sizeof(char16_t))
            if (loadUnaligned<char16_t>(bytes + i) == 0)
                return true;
    }
    return false;
}

RowErrors OdbcWriter::errorsOf(OdbcDiagnostics diagnostics)
{
    OdbcLink& link = *statement.link;
    for (OdbcDiagnostic& record : diagnostics)
        record.state = stateOf(record, link.connection.driver().kind);
    const bool isLost = isConnectionLost(link.connection, diagnostics);
    // Not every driver says so with a state of its own.
    if (isLost && std::ranges::none_of(diagnostics, [](const OdbcDiagnostic& record) {
            return record.state.startsWith("08");
        }))
        diagnostics.push_back(lostConnectionDiagnostic());
    link.hasLostWork |=
        link.hasUncommittedWork && (isLost || isTransactionLost(link.connection, diagnostics));
    if (link.hasLostWork)
        diagnostics.insert(diagnostics.begin(), lostWorkDiagnostic());
    return errorRecordsOf(diagnostics);
}
