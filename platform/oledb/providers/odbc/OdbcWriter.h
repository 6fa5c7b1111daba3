#pragma once

#include "host/RowBuffer.h"
#include "odbcapi/ParameterBlock.h"
#include "odbcprovider/OdbcLink.h"
#include "provider/Accessors.h"
#include "provider/ErrorRecords.h"

#include <span>

/// Why a row was not written; empty when it was.
using RowErrors = std::vector<ErrorRecord>;

/// One result for a whole block, raised if it is not S_OK: a critical error, else the error of all its rows,
/// else DB_S_ERRORSOCCURRED.
HRESULT raiseBlockErrors(const std::vector<RowErrors>& rows);

/// Executes a statement for each of a consumer's records, in blocks. A row whose data is refused costs no
/// other row; after any other error the rest are not tried.
class OdbcWriter {
public:
    /// The bindings are the parameters, in their order.
    OdbcWriter(std::shared_ptr<OdbcLink> link, QString sql, std::vector<DBBINDING> bindings);

    /// Keeps the record's values until `flush`.
    void add(const void* record);
    /// Gives an entry for each record that was added.
    std::vector<RowErrors> flush();

private:
    struct Value {
        const unsigned char* bytes; ///< null for NULL
        std::size_t size;
    };

    RowErrors prepare(int capacity);
    bool namesTableWithoutRollback() const;
    void sendAll(std::vector<RowErrors>& errors);
    RowErrors send(std::span<const int> rows);
    void fill(int row);
    bool holdsNul(int row) const;
    RowErrors errorsOf(OdbcDiagnostics diagnostics);

    LinkedStatement statement;
    const QString sql;
    const std::vector<DBBINDING> bindings;
    std::optional<ParameterBlock> block;
    int blockCapacity = 0;
    bool sendsSingly = false;
    bool statusesHold = false; ///< not when the driver kept the failure to itself: it calls every row written

    std::vector<Value> values;
    RowBuffer storage;
};
