#pragma once

#include "common/CappedWarning.h"
#include "common/ConnectorAction.h"
#include "common/GetSqlScript.h"
#include "common/InputSqlGuard.h"

/// The SQL texts of a reader's run, one after another: from a list, a getSQL script or an input column.
class QuerySource {
public:
    /// How a text from a script or from the input is announced in the log, before it is run.
    struct Announcement {
        const char* speaker = nullptr; ///< "ODBC" gives "ODBC: About to execute..."; null for silence
        LogLevel level = LogWarning;
    };

    /// These texts, as they are and unannounced.
    static QuerySource ofTexts(ConnectorAction& action, QStringList texts);
    /// getSQL(0), getSQL(1) and so on, up to an empty text or to `maxCalls` (0: no limit).
    /// The script is evaluated by the first `next`; `label` names it in its error messages.
    static QuerySource ofScript(ConnectorAction& action, QString script, QString label, int maxCalls,
                                Announcement announcement);
    /// Who keeps SQL from the input from what would reach beyond the database (see `refusalOfInputSql`):
    /// this class, or the engine, which the plug-in has configured itself.
    enum class Extensions { RefusedHere, RefusedByTheEngine };

    /// The trimmed text of that column, for each row of the input. Until `sendsTo` tells the client, all the
    /// refusals of `refusalOfInputSql` hold.
    static QuerySource ofColumn(ConnectorAction& action, QString column, Announcement announcement,
                                Extensions extensions = Extensions::RefusedHere);
    /// The client that the texts go to, once connected.
    void sendsTo(SqlClient sqlClient) { client = sqlClient; }

    /// The next text, which is empty for a blank cell. Nothing after the last one, and once the run has
    /// failed or was stopped: `isRunning` tells which. A script that throws, or a column that is not
    /// there, is logged and fails the run.
    std::optional<QString> next();
    /// How many texts were given.
    qint64 count() const { return given; }
    /// The variables of a text replaced. Those of a script or of the input are data, which the
    /// environment does not serve.
    QString expanded(const QString& text) const
    {
        return origin == Origin::Texts ? action->expandString(text) : action->expandDataString(text);
    }
    /// A text given by `next` as it is sent: expanded and trimmed, or as it is. Nothing, and the run failed,
    /// when `refusal` has one.
    std::optional<QString> toSend(const QString& text, bool expand) const;
    /// For a run that gives each text a status: whether a text as it is sent may not be. The reason is logged
    /// as a warning, 50 times a run, and the text is to fail as one that the server refuses.
    bool isRefused(const QString& sent);

    // For `ofColumn`, after a text was given:

    /// The row that held the text.
    const OneRow& inputRow() const { return *row; }
    /// Appends the input's columns, but for the one of the SQL, to the output's.
    void addOtherColumns(OneRow& output) const;
    /// Points the output's last cells at the input row's other cells. They are valid until `next`.
    void carryOtherCells(OneRow& output) const;

private:
    enum class Origin { Texts, Script, Column };

    QuerySource(ConnectorAction& action, Origin origin, Announcement announcement)
        : action(&action), origin(origin), announcement(announcement)
    {
    }

    std::optional<QString> nextOfTexts() const;
    std::optional<QString> nextOfScript();
    std::optional<QString> nextOfColumn();
    void announce(const QString& details) const;
    QString refusal(const QString& sent) const;

    ConnectorAction* action;
    Origin origin;
    Announcement announcement;
    qint64 given = 0;

    QStringList texts;

    QString scriptSource;
    QString scriptLabel;
    int maxCalls = 0;
    std::unique_ptr<GetSQLScript> script;

    QString columnName;
    Extensions extensions = Extensions::RefusedHere;
    SqlClient client = SqlClient::Unknown;
    CappedWarning refusals{"WARNING: some more refused statements are not reported"};
    int column = -1;
    const OneRow* row = nullptr;
};
