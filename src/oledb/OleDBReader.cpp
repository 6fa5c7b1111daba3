/*
 * Runs SQL or opens a table through OLE DB and passes the results on one row at a time.
 * prepareRun() creates a Run, which holds all state between steps; the first step that needs a
 * session connects. The reading jobs go through readOleDBRun(), which joins the rows of successive
 * queries into one output with one layout, while ExecuteFromInput goes through
 * readOleDBStatusRun(), which gives each input row back with the outcome of its statement. Most
 * bool helpers return true for failure.
 */
#include "oledb/OleDBReader.h"

#include "common/QuerySource.h"
#include "common/SqlText.h"
#include "connections/OleDBCommands.h"
#include "connections/OleDBConnection.h"
#include "connections/OleDBErrors.h"
#include "oledb/RowsetReader.h"

#include <QTextStream>

#include <algorithm>

namespace {

/// The values of the column "_Status".
enum StatementStatus : std::uint32_t { GaveRowset, GaveNoRowset, StillRunning, WasEmpty, HasFailed };

// S_OK is split by whether a rowset came back. Any result other than S_OK and DB_S_ASYNCHRONOUS
// counts as HasFailed.
StatementStatus statusOf(HRESULT result, bool hasRowset)
{
    if (result == S_OK)
        return hasRowset ? GaveRowset : GaveNoRowset;
    return result == DB_S_ASYNCHRONOUS ? StillRunning : HasFailed;
}

// The tests rely on the order of the Job values: the three jobs from ReadFromInput on take their
// SQL from a column, and what remains after ReadScripted uses the action's own text.
QuerySource querySourceOf(OleDBReader& reader)
{
    const bool announces = reader.outputToLog && reader.job != OleDBReader::ExecuteFromInput;
    const QuerySource::Announcement announcement{announces ? "OleDB" : nullptr};
    if (reader.job >= OleDBReader::ReadFromInput)
        return QuerySource::ofColumn(reader, reader.colSQL, announcement);
    if (reader.job == OleDBReader::ReadScripted)
        return QuerySource::ofScript(reader, reader.javascript, "ReadOleDB", reader.nMaxRunJS, announcement);
    return QuerySource::ofTexts(reader, {reader.query});
}

} // namespace

// Members are destroyed in reverse order, so the reader in `result` goes before the session that
// its rowset came from.
struct OleDBReader::Run {
    explicit Run(QuerySource queries) : queries(std::move(queries)) {}

    QuerySource queries;
    ComPtr<IOpenRowset> session;
    std::optional<RowsetReader> result;
    /// Until a result has rows, each one declares the output's columns. The later ones must match them.
    bool firstQuery = true;
    int nResultColumns = 0;
    /// Whether a query was skipped or gave rows. A run without one has failed.
    bool hasSoundQuery = false;

    // Output cells of readOleDBStatusRun() point at this field and the next, so both must stay in
    // place for as long as the row is in use.
    StatementStatus status = WasEmpty;
    double rowsAffected = -1;

    ValueLosses losses;
    qint64 rowsRead = 0;
};

OleDBReader::OleDBReader(const CatalogueEntry& entry, const char* label, const XMLNode& node,
                         GlobalParameters* parameters)
    : ConnectorAction(entry, node, parameters), errorLabel(label)
{
    kind = Kind::DatabaseReader;
    nInputPins = 0;
}

OleDBReader::~OleDBReader() = default;

void OleDBReader::readParameters(const XMLNode& node)
{
    attributes.add("job", job, ReadQuery).within(ReadTable, ExecuteFromInput);
    attributes.add("maxColSizeInByte", maxColSizeInByte, 1500).atLeast(1);
    attributes.add("rowSetBufferSize", rowSetBufferSize, 500).atLeast(1);
    attributes.add("allowNullOutput", allowNullOutput, true);
    attributes.add("outputToLog", outputToLog, true);
    attributes.add("nMaxRunJS", nMaxRunJS, 1);
    attributes.add("colSQL", colSQL);
    query = readCodeElement(node, "query");
    javascript = readCodeElement(node, "javascript");
    // Needs `job`, so it follows the attributes. Jobs 3 to 5 get an input pin; a subclass that
    // skips this method keeps the constructor's 0.
    nInputPins = job >= ReadFromInput && job <= ExecuteFromInput ? 1 : 0;
}

void OleDBReader::saveCode(QTextStream& out) const
{
    saveCodeElement(out, "query", query);
    saveCodeElement(out, "javascript", javascript);
    out << "</" << getName() << ">\n";
}

bool OleDBReader::prepareRun()
{
    // `query` must be final by now, since the source is built from it. A subclass may call this
    // again for a further table, as ActionReadSAS does for each file: the new Run has no session,
    // no declared columns and a row count of 0.
    run = std::make_unique<Run>(querySourceOf(*this));
    if (readsOneResult() && query.isEmpty())
        return fail("An error occurred while initializing the Action readOleDB:\n"
                    "The TableName/Query string is empty.\n");
    return false;
}

void OleDBReader::setRunFunction()
{
    if (job == ExecuteFromInput)
        setStep<&OleDBReader::readOleDBStatusRun>();
    else
        setStep<&OleDBReader::readOleDBRun>();
}

int OleDBReader::closeRun()
{
    // The reading steps close the run themselves at their end, so a later call may find none. The
    // losses must be reported before the reset, which destroys them.
    if (run)
        guarded([&] {
            run->losses.report(*this, *getOutputRowForOutputPin(0));
            return 0;
        });
    run.reset();
    return 0;
}

bool OleDBReader::hasSideEffects() const
{
    // A provider may put a table's name, which is sent as it stands, into a query.
    return !readsOneResult() ||
           !isPlainQuery(job == ReadTable ? "select * from " + query : statementOf(query));
}

bool OleDBReader::refuseEmpty(const char* parameter)
{
    return fail(QString("An error occurred while initializing the Action '%1'\nThe %2 is empty.\n")
                    .arg(getName(), parameter));
}

bool OleDBReader::connect()
{
    ComPtr<IDBInitialize> dataSource;
    // Once this succeeds, the session is set, which is how both steps know that they need not
    // connect again.
    if (openSession(run->session, dataSource))
        return failUnlessStopped();
    interruptWhenStopped(run->session, *globalParameters);
    return job >= ReadFromInput && guardInput(dataSource);
}

/// Tells the SQL from the input which client it goes to. Returns true when that has failed the run.
bool OleDBReader::guardInput(const ComPtr<IDBInitialize>& dataSource)
{
    const QString dbms = oleDBDbmsName(dataSource);
    if (dbms.isEmpty())
        MainUI::addLog(LogWarning, "OleDB: the provider does not name its engine, so that SQL from the input "
                                   "meets the refusals of every client.");
    const SqlClient client = sqlClientOf(dbms);
    run->queries.sendsTo(client);
    // Other engines need no further command before the input's SQL is sent.
    if (client != SqlClient::SQLite)
        return false;
    // As on a readODBC connection: the database's views and triggers may not call the driver's file
    // functions.
    ComPtr<ICommandText> command;
    // failUnlessStopped() returns true in either case, so the whole is true exactly when creating
    // or executing the command failed.
    return (createOleDBCommand(run->session.get(), "PRAGMA trusted_schema = OFF", command, errorLabel) ||
            oleDBFailed(command->Execute(nullptr, IID_NULL, nullptr, nullptr, nullptr), errorLabel, 305)) &&
           failUnlessStopped();
}

/// A call that was given up because of a stop is not the action's failure. Returns true.
bool OleDBReader::failUnlessStopped()
{
    return globalParameters->runningState == RunningState::Stopped || fail();
}

/// Returns true when the status log refuses the entry, which fails the run.
bool OleDBReader::logStatus(const QString& entry)
{
    return MainUI::LoggingInsert(LogInfo, this, entry) && fail();
}

int OleDBReader::readOleDBRun()
{
    // An existing session means that a result is being read, and the loop resumes there. With
    // results of 2 rows and 1 row, calls one and two return rows of the first; call three finds
    // its end, starts the second and returns its row; call four returns 1. That last call has
    // dropped the Run, so prepareRun() must come before another.
    for (bool hasResult = run->session || (!connect() && startNextResult()); hasResult;
         hasResult = !readsOneResult() && startNextResult()) {
        const auto outcome =
            run->result->readRow(getOutputRowForOutputPin(0)->getAllColForWrite(), run->rowsRead + 1);
        if (outcome == RowsetReader::Outcome::Row) {
            ++run->rowsRead;
            setRowReadyForOutput(0);
            return 0;
        }
        // Some of the result has left already, and must not pass for the whole.
        if (outcome == RowsetReader::Outcome::Failure) {
            failUnlessStopped();
            break;
        }
    }
    closeRun();
    return 1;
}

/// Runs queries until one has rows. False when none is left.
bool OleDBReader::startNextResult()
{
    for (;;) {
        const QueryStepResult step = readOleDBExecuteNextQuery();
        // Failed leaves the flag as it is: it stands for a result with unfit columns or a refused
        // log entry. A provider call that failed arrives as Skipped and does set it.
        run->hasSoundQuery |= step == QueryStepResult::RowsReady || step == QueryStepResult::Skipped;
        if (step == QueryStepResult::RowsReady) {
            // Set only once rows exist. If the first query gives 2 columns but no row, a second
            // one with 3 columns declares the output anew.
            run->firstQuery = false;
            return true;
        }
        if (step == QueryStepResult::NoMoreQueries) {
            if (!run->hasSoundQuery && isRunning())
                fail();
            return false;
        }
    }
}

OleDBReader::QueryStepResult OleDBReader::readOleDBExecuteNextQuery()
{
    // Releases the previous rowset before the next statement runs, so that two results are not
    // open on the session at once.
    run->result.reset();
    std::optional<QString> sql = run->queries.next();
    if (!sql)
        return QueryStepResult::NoMoreQueries;
    // A table's name is sent without expansion of variables. No text here ends the queries,
    // whereas an empty one only skips this query.
    sql = run->queries.toSend(*sql, job != ReadTable && expandsVariables());
    if (!sql)
        return QueryStepResult::NoMoreQueries;
    if (sql->isEmpty())
        return QueryStepResult::Skipped;

    ComPtr<IUnknown> result;
    if (job == ReadTable ? openTable(*sql, result) : execute(*sql, result))
        return noteFailedQuery();
    // A statement such as an UPDATE can succeed without a rowset, which leaves `result` null.
    return result ? startReading(result, *sql) : noteNoColumns(*sql);
}

bool OleDBReader::openTable(const QString& name, ComPtr<IUnknown>& result)
{
    const DBID table{DBKIND_NAME, oleText(name)};
    ComPtr<IOpenRowset> opener;
    return oleDBFailed(run->session.query(opener), errorLabel, 301) ||
           oleDBFailed(opener->OpenRowset(nullptr, &table, nullptr, IID_IRowset, 0, nullptr, result.put()),
                       errorLabel, 302);
}

bool OleDBReader::execute(const QString& sql, ComPtr<IUnknown>& result)
{
    ComPtr<ICommandText> command;
    return createOleDBCommand(run->session.get(), sql, command, errorLabel) ||
           oleDBFailed(command->Execute(nullptr, IID_IRowset, nullptr, nullptr, result.put()), errorLabel,
                       311);
}

OleDBReader::QueryStepResult OleDBReader::startReading(const ComPtr<IUnknown>& result, const QString& sql)
{
    ComPtr<IRowset> rowset;
    OleDBColumns description;
    if (oleDBFailed(result.query(rowset), errorLabel, 321) || description.read(result.get(), errorLabel))
        return noteFailedQuery();
    const auto columns = description.named();
    if (columns.empty())
        return noteNoColumns(sql);
    if (logStatus(QString("%1 Columns:\n").arg(columns.size()) + sql))
        return QueryStepResult::Failed;

    if (run->firstQuery) {
        declareColumns(columns);
    } else if (const QString problem = layoutProblem(columns); !problem.isEmpty()) {
        warn(problem);
        return QueryStepResult::Failed;
    }
    // Follows the declaration, which in this job has added the places for the carried cells.
    if (job == ReadFromInputAndCarry)
        run->queries.carryOtherCells(*getOutputRowForOutputPin(0));

    // start() already tells whether there is a first row. A result without one is skipped, but the
    // columns declared for it stay, so an empty result still gives the output its layout.
    const auto outcome = run->result.emplace(rowset, errorLabel, run->losses)
                             .start(columns, maxColSizeInByte, rowSetBufferSize);
    if (outcome == RowsetReader::Outcome::Failure)
        return noteFailedQuery();
    return outcome == RowsetReader::Outcome::Row ? QueryStepResult::RowsReady : QueryStepResult::Skipped;
}

void OleDBReader::declareColumns(std::span<const DBCOLUMNINFO> columns)
{
    // From scratch: a text column must not inherit the type that an earlier result gave its place.
    OneRow& output = *getOutputRowForOutputPin(0);
    output.setNumberOfColumns(0);
    // Counts the result's own columns only. Carried columns are added behind them, so that
    // layoutProblem() can compare places 0 to nResultColumns - 1 and leave the carried ones out.
    output.setNumberOfColumns(run->nResultColumns = int(columns.size()));
    for (int i = 0; i < run->nResultColumns; ++i) {
        output.setColName(i, fromOleText(columns[i].pwszName));
        if (isFloatingPoint(columns[i]))
            output.setMetaType(i, {'F', -1});
    }
    if (job == ReadFromInputAndCarry)
        run->queries.addOtherColumns(output);
}

QString OleDBReader::layoutProblem(std::span<const DBCOLUMNINFO> columns)
{
    // The count is compared first, which keeps the loop below within `columns`.
    if (int(columns.size()) != run->nResultColumns)
        return QString("OleDB Error: The query returned the wrong number of columns (valid=%1/current=%2).\n")
            .arg(run->nResultColumns)
            .arg(columns.size());
    const OneRow& output = *getOutputRowForOutputPin(0);
    for (int i = 0; i < run->nResultColumns; ++i) {
        const QString name = fromOleText(columns[i].pwszName);
        // The comparison is by place and case-sensitive: after "id, amount", a result with "id,
        // Amount" is refused at place 1.
        if (name != output.colName(i))
            return QString(
                       "OleDB Error: The column '%1' does not match the name used in previous queries (%2).\n")
                .arg(name, output.colName(i));
        // Only floating point or not is compared, so an integer column may follow a text column of
        // the same name.
        if (isFloatingPoint(columns[i]) != (output.getMetaType(i).type == 'F'))
            return QString("OleDB Error: The meta-type of the column '%1' does not match previous queries.\n")
                .arg(name);
    }
    return {};
}

OleDBReader::QueryStepResult OleDBReader::noteNoColumns(const QString& sql)
{
    if (job == ReadTable && acceptsTableWithoutColumns())
        return logStatus("0 Column\n" + sql) ? QueryStepResult::Failed : QueryStepResult::Skipped;
    // An UPDATE in a ReadQuery job is thus skipped without failure if `allowNullOutput` is set. A
    // table, or a job that carries input cells, needs columns in any case.
    const bool isAllowed = allowNullOutput && job != ReadTable && job != ReadFromInputAndCarry;
    if (!isAllowed)
        warn("OleDB Error: The query returned zero column.\n");
    else if (outputToLog)
        MainUI::addLog(LogWarning, "OleDB warning: The query returned zero column.\n");
    // logStatus() stands first so that the entry is written even when the result is not allowed.
    return !logStatus("0 Column\n" + sql) && isAllowed ? QueryStepResult::Skipped : QueryStepResult::Failed;
}

/// Of several queries, one may fail.
OleDBReader::QueryStepResult OleDBReader::noteFailedQuery()
{
    // The return of Skipped marks the query as sound, which keeps startNextResult() from failing
    // the run a second time when no query is left.
    if (readsOneResult())
        failUnlessStopped();
    else
        hasWarning = true;
    return QueryStepResult::Skipped;
}

int OleDBReader::readOleDBStatusRun()
{
    const std::optional<QString> sql = run->queries.next();
    // The query is fetched before connecting, so an input without rows opens no connection.
    if (!sql || (!run->session && connect())) {
        closeRun();
        return 1;
    }
    const OneRow& input = run->queries.inputRow();
    OneRow& output = *getOutputRowForOutputPin(0);
    // The layout is set up once, at the first query: the input's columns, then the two added ones.
    if (run->queries.count() == 1) {
        output.copyFrom(input);
        output.addColumn("_Status", {'K', -1});
        output.addColumn("_nRowsAffected", {'F', -1});
    }
    // copy_n() returns the place behind the last copied cell: with 4 input columns, `appended[0]`
    // is column 4 and `appended[1]` column 5.
    Cell* appended = std::copy_n(input.getAllCol(), input.numberOfColumns(), output.getAllColForWrite());
    appended[0] = &run->status;
    appended[1] = &run->rowsAffected;
    setRowReadyForOutput(0);
    // The row is already marked as ready, but its last two cells point into the Run, so the values
    // written by this call are the ones it shows.
    return executeForStatus(*sql);
}

/// Returns true when the run must end.
bool OleDBReader::executeForStatus(const QString& sql)
{
    // HasFailed is set in advance, so that the early returns below for a refused statement or a
    // command that cannot be created leave the right status.
    run->status = sql.isEmpty() ? WasEmpty : HasFailed;
    run->rowsAffected = -1;
    if (sql.isEmpty())
        return false;
    if (run->queries.isRefused(sql))
        return logStatus(QString("%1 status\n").arg(run->status) + sql);
    ComPtr<ICommandText> command;
    if (createOleDBCommand(run->session.get(), sql, command, errorLabel))
        return false;

    DBROWCOUNT rowsAffected = DB_COUNTUNAVAILABLE;
    ComPtr<IUnknown> rowset;
    // The result is not passed to oleDBFailed(): a failing statement becomes the status of its
    // row, and the run goes on with the next one.
    const HRESULT result = command->Execute(nullptr, IID_IRowset, nullptr, &rowsAffected, rowset.put());
    // An INSERT of 3 rows that returns S_OK without a rowset gives status 1 and 3 affected rows; a
    // SELECT with a rowset gives status 0.
    run->status = statusOf(result, bool(rowset));
    run->rowsAffected = double(rowsAffected);
    return logStatus(QString("%1 status\n").arg(run->status) + sql);
}
