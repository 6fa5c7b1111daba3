#pragma once

#include "common/SqliteHandles.h"
#include "support/Workbench.h"

/// A test's own connection to a file. What goes wrong throws, which fails the test.
class SqliteFile {
public:
    explicit SqliteFile(const QString& path, int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)
    {
        check(openSqlite(database, path, flags), SQLITE_OK);
    }

    void execute(const QString& sql) { check(execSqlite(database.get(), sql), SQLITE_OK); }
    /// Lets SQL write the schema as text, which the plug-in's connections refuse.
    void allowSchemaWrites() { sqlite3_db_config(database.get(), SQLITE_DBCONFIG_DEFENSIVE, 0, nullptr); }

    /// The rows as "1|a; 2|NULL".
    QString query(const QString& sql)
    {
        SqliteStatement statement;
        check(prepareSqlite(statement, database.get(), sql), SQLITE_OK);
        QStringList rows;
        int code = 0;
        while ((code = sqlite3_step(statement.get())) == SQLITE_ROW) {
            QStringList values;
            for (int i = 0; i < sqlite3_column_count(statement.get()); ++i) {
                const QString text = sqliteColumnText(statement.get(), i);
                values.append(text.isNull() ? "NULL" : text);
            }
            rows.append(values.join('|'));
        }
        check(code, SQLITE_DONE);
        return rows.join("; ");
    }

private:
    void check(int code, int expected) const
    {
        if (code != expected)
            throw std::runtime_error(sqlite3_errmsg(database.get()));
    }

    SqliteDatabase database;
};

/// A bench around the file "a.db".
class SqliteBench : public Workbench {
public:
    SqliteFile connect() const { return SqliteFile(path("a.db")); }
    void execute(const QString& sql) const { connect().execute(sql); }
    QString query(const QString& sql) const { return connect().query(sql); }

    RunResult read(const QString& sql, const QString& attributes = {}, const QString& children = {})
    {
        return run("<readSQLite fileName='a.db' " + attributes + "><sql>" + sql.toHtmlEscaped() + "</sql>" +
                   children + "</readSQLite>");
    }

    /// The element of a writer of the table "t".
    static QString writer(const QString& attributes = {}, const QString& children = {})
    {
        return "<writeSQLite fileName='a.db' table='t' " + attributes + '>' + children + "</writeSQLite>";
    }

    /// Does something in mid-run: when a message that holds `piece` is logged.
    void when(const QString& piece, std::function<void()> reaction)
    {
        awaited = piece;
        react = std::move(reaction);
    }

    void log(int level, const QString& text) override
    {
        Workbench::log(level, text);
        if (react && text.contains(awaited))
            react();
    }

private:
    QString awaited;
    std::function<void()> react;
};

inline const QString keyId = "<keyCols><item>id</item></keyCols>";
