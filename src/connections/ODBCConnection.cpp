/*
 * Opens ODBC sessions for the named links of the graph, and writes what the driver reports to the
 * log. Opening goes through handles, connection and statement in that order; a failure at one step
 * skips the rest and closes what was already made. Only the connecting step is retried, with the
 * pause and the number of attempts set in the graph. The helpers return true for failure, which
 * lets them be chained with ||. The text about undefined links also serves the OLE DB side.
 */
#include "connections/ODBCConnection.h"

#include "common/Pause.h"
#include "common/SqliteGuard.h"
#include "host/GlobalParameters.h"
#include "host/MainUI.h"

#include <QComboBox>

namespace {

// Diagnostic records are read only when the connection handle fails, as ODBC keeps them on a
// handle: for the two earlier failures a fixed text is logged instead.
bool allocateHandles(OdbcConnection& connection)
{
    switch (connection.allocate()) {
    case OdbcConnection::Failure::None:
        return false;
    case OdbcConnection::Failure::Environment:
        MainUI::addLog(LogError, "ODBC Error: cannot allocate SQL handle\n");
        break;
    case OdbcConnection::Failure::Version:
        MainUI::addLog(LogError, "ODBC Error: cannot set Environment Attribute\n");
        break;
    case OdbcConnection::Failure::Connection:
        displayODBCError("AllocConnectionHandle", connection.diagnostics());
        break;
    }
    return true;
}

bool tryToConnect(const ConnectionLink& link, const GlobalParameters& parameters, OdbcConnection& connection)
{
    // A null text is passed on as an empty one, which keeps it apart from the null password given
    // below when the link is not to send any.
    const auto expanded = [&](const QString& text) {
        return text.isNull() ? QString("") : parameters.expandString2(text);
    };
    const SQLRETURN result =
        link.useConnectionString
            ? connection.connect(expanded(link.connectionString))
            : connection.connect(expanded(link.dsn), expanded(link.user),
                                 link.sendPassword ? expanded(link.password) : QString());
    if (SQL_SUCCEEDED(result))
        return false;
    displayODBCError(link.useConnectionString ? "ConnectionDriver" : "ConnectionNamed",
                     connection.diagnostics());
    return true;
}

bool connectWithRetries(const ConnectionLink& link, const GlobalParameters& parameters,
                        OdbcConnection& connection)
{
    const int seconds = parameters.odbcLinks.secondsBetweenAttempts;
    // The attempts count the retries, not the first try: with 2, up to three tries are made, and
    // the log tells of 1 and then 0 left. The test for 0 comes before the decrement shows, so the
    // pause is skipped after the last failure.
    for (unsigned left = parameters.odbcLinks.attempts; tryToConnect(link, parameters, connection);) {
        if (left-- == 0)
            return true;
        MainUI::addLog(LogWarning,
                       QString("ODBC Connection Failed: Sleeping for %1 seconds...").arg(seconds));
        // A pause that is cut short by a stop counts as a failure to connect, and no further try
        // is made.
        if (pauseUnlessStopped(parameters, std::chrono::seconds(seconds)))
            return true;
        MainUI::addLog(LogWarning, QString("ODBC: Retrying connection (#attempts left:%1)...").arg(left));
    }
    return false;
}

bool allocateStatement(ODBCSession& session)
{
    if (SQL_SUCCEEDED(session.statement.allocate(session.connection)))
        return false;
    // There is no statement handle to ask after this failure, so the records come from the
    // connection it was to be made on.
    displayODBCError("AllocStatementHandle", session.connection.diagnostics());
    return true;
}

QString diagnosticLine(const OdbcDiagnostic& record)
{
    // The native code is shown as unsigned hexadecimal, so -1 reads FFFFFFFF.
    return QString("State:%1, Native Error Code:%2, Error Text: %3")
        .arg(record.state, QString::number(unsigned(record.nativeCode), 16).toUpper(), record.text);
}

} // namespace

bool openODBCConnection(const QString& linkName, const GlobalParameters* parameters, ODBCSession& session)
{
    // The session may still hold an earlier connection; it is let go even if the link then proves
    // to be undefined.
    closeODBCConnection(session);
    const int index = parameters->getIdxODBCConnection(linkName);
    if (index < 0) {
        MainUI::addLog(LogError, QString("ERROR ODBC: ODBC link '%1' is undefined.").arg(linkName) +
                                     undefinedLinkHelp(linkName, parameters->odbcLinks, "ODBC"));
        return true;
    }
    // SQLite's driver runs in the process: the views and triggers of its files may not call its file
    // functions.
    guardSchemasOfEveryConnection();
    const bool failed =
        allocateHandles(session.connection) ||
        connectWithRetries(parameters->odbcLinks.links[index], *parameters, session.connection) ||
        allocateStatement(session);
    // A failure may come after the handles or the connection were made, so the session is closed
    // here for all three steps.
    if (failed)
        closeODBCConnection(session);
    return failed;
}

QString undefinedLinkHelp(const QString& linkName, const ConnectionList& links, const char* kind)
{
    QString help = linkName.isEmpty() ? " The setting that names it is empty." : "";
    QStringList names;
    for (const ConnectionLink& link : links.links)
        names.append('\'' + link.name + '\'');
    if (names.isEmpty())
        return help + QString(" The graph has no %1 link.").arg(kind);
    return help + QString(" The graph's %1 links: %2.").arg(kind, names.join(", "));
}

void closeODBCConnection(ODBCSession& session)
{
    // A statement belongs to its connection, so it must be freed while the connection still
    // exists.
    session.statement.reset();
    session.connection.close();
}

OdbcCanceller cancelWhenStopped(const GlobalParameters& parameters)
{
    // The condition holds a reference to the parameters and reads the state when it is asked, so
    // the parameters must outlive the canceller.
    return OdbcCanceller([&parameters] { return parameters.runningState == RunningState::Stopped; });
}

int displayODBCError(const QString& label, const OdbcDiagnostics& records)
{
    constexpr int messageLimit = 390;
    int summary = 0;
    QString lines;
    bool isContinued = false;
    // Logs the lines gathered so far under one heading, and marks later batches as continued. The
    // heading says Error or Warning by the summary at that moment, which already includes the
    // record that made the batch overflow.
    const auto flush = [&] {
        MainUI::addLog(LogWarning, QString("ODBC %1 '%2':%3%4")
                                       .arg(summary != 0 ? "Error" : "Warning", label,
                                            isContinued ? " continued:" : "", lines));
        lines.clear();
        isContinued = true;
    };
    for (const OdbcDiagnostic& record : records) {
        // The larger code wins, except that a summary of 0 gives way to whatever follows: 3, 7, 5
        // give 7, and 0 followed by -5 gives -5.
        if (record.nativeCode > summary || summary == 0)
            summary = record.nativeCode;
        const QString line = diagnosticLine(record);
        // The 1 is for the line break. With 200 characters gathered, a line of 188 still joins
        // them, while one of 189 reaches 390 and starts a new batch. A single line beyond the
        // limit is logged whole.
        if (!lines.isEmpty() && lines.size() + line.size() + 1 >= messageLimit)
            flush();
        lines += lines.isEmpty() ? line : '\n' + line;
    }
    // This runs without any records too, so that a failed call leaves at least its label in the
    // log.
    flush();
    return summary;
}

int displayODBCError(const QString& label, SQLSMALLINT handleType, SQLHANDLE handle)
{
    return displayODBCError(label, readDiagnostics(handleType, handle));
}

bool fillODBCLinkCombo(QComboBox* combo, const QString& linkName, const GlobalParameters* parameters)
{
    // Asked first: filling the combo sends signals, whose slots may change the caller's name.
    const int index = parameters->getIdxODBCConnection(linkName);
    combo->clear();
    combo->setEnabled(!parameters->odbcLinks.links.isEmpty());
    // The items must keep the order of the links, because the index found above is a position in
    // that list. A negative index leaves nothing selected.
    for (const ConnectionLink& link : parameters->odbcLinks.links)
        combo->addItem(link.name);
    combo->setCurrentIndex(index);
    return index < 0;
}
