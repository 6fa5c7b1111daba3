#pragma once

#include "common/ConnectorAction.h"
#include "host/BufferWriter.h"
#include "host/RowBuffer.h"
#include "host/Spool.h"

#include <optional>
#include <span>

/// The rows of an open transaction, each with its status, held until its commit has ended: only then is an
/// "OK" true. Past `memoryLimit` bytes they wait in an unnamed file, so that a long transaction costs no
/// memory.
class UncommittedRows {
public:
    static constexpr std::size_t defaultMemoryLimit = 8 << 20;

    explicit UncommittedRows(std::size_t memoryLimit = defaultMemoryLimit) : memoryLimit(memoryLimit) {}

    /// Rows like this one, of which these columns are kept, in this order; a file, when one is needed, is
    /// made at `spoolPath`.
    void setUp(const OneRow& row, const QVector<int>& columns, const QString& spoolPath);

    /// Copies the row. Its status follows with `settle`.
    void hold(const OneRow& row);
    /// The rows held and not yet settled.
    int unsettled() const { return int(records.size() - statuses.size()); }
    qint64 size() const { return spooledRows + qint64(records.size()); }
    /// Gives the rows held since the last call this status. False when the file fails: see `error`.
    bool settle(Cell status);
    /// Gives them each its own.
    bool settle(std::span<const Cell> statuses);

    /// The rows held so far go on in their order, each as ERROR when `failed`. False when the file fails.
    bool release(bool failed);
    bool isReleasing() const { return releasing; }
    /// Points the first cells at the next released row, valid until the next call, and returns its status.
    /// Null once every row has gone on, when they are all forgotten, or when the file fails.
    Cell next(Cell* cells);

    /// Where the run ends with released rows that have not gone on, as after a stop, says how many the
    /// database holds, and forgets them.
    void tellLeftBehind(ConnectorAction& action);

    /// Why the file failed; empty while it has not.
    const QString& error() const { return problem; }

    // The same for a run of the action: a failure of the file fails it.
    bool settle(ConnectorAction& action, Cell status) { return settle(status) || failRun(action); }
    bool settle(ConnectorAction& action, std::span<const Cell> given)
    {
        return settle(given) || failRun(action);
    }
    bool release(ConnectorAction& action, bool failed) { return release(failed) || failRun(action); }
    /// Hands on the next released row on the output pin 0, with its status in column `statusColumn` (none
    /// when negative). False when none is left.
    bool handOnNext(ConnectorAction& action, int statusColumn);

private:
    bool spill();
    void forget();
    bool failFile(const QString& what);
    bool failRun(ConnectorAction& action);

    const std::size_t memoryLimit;
    BufferWriter format;
    int keptColumns = 0;
    QString spoolPath;

    RowBuffer storage;
    std::vector<const unsigned char*> records;
    std::vector<Cell> statuses;
    std::size_t bytesInMemory = 0;

    /// The columns kept, and the status last.
    OneRow spoolRow;
    CItemHDWriter writer;
    std::optional<CItemHDReader> reader;
    qint64 spooledRows = 0;

    bool releasing = false;
    bool releasedAsFailed = false;
    qint64 rowsReleased = 0;
    QString problem;
};

/// Where a block of `rows` sent in auto-commit mode has failed because of a stop or of the loss of the
/// connection, says that the database may hold some of its rows: a driver may send a block in parts, which
/// auto-commit mode keeps.
void warnOfBlockInDoubt(ConnectorAction& action, qsizetype rows, bool stopped);

/// What the runs of the upsert actions share: the rows of their open transaction, which go on once it has
/// ended, and the end of the run once they have left.
class ReleasingRun {
public:
    void tellLeftBehind() { rows.tellLeftBehind(owner); }

protected:
    explicit ReleasingRun(ConnectorAction& owner) : owner(owner) {}
    virtual ~ReleasingRun() = default;

    /// The rows held so far go on, each as ERROR when `failed`, which ends the run. Returns true.
    bool release(bool failed);
    /// What a step returns once rows have been released, or the run is over.
    bool handOn();
    /// Hands on the next row that the database holds, or that it has lost. False when none is left.
    bool handOnNext() { return rows.handOnNext(owner, statusColumn()); }
    /// The output's column for the status; none when negative.
    virtual int statusColumn() const = 0;

    UncommittedRows rows;
    /// Once the rows that are going on have left, the run is over.
    bool hasEnded = false;

private:
    ConnectorAction& owner;
};
