#pragma once

#include "host/RowBuffer.h"
#include "provider/Rowset.h"

#include <readstat.h>

#include <array>
#include <condition_variable>
#include <mutex>
#include <thread>

struct SasBlock {
    std::vector<RowsetValue> values; ///< row after row
    RowBuffer texts;
    std::size_t rowCount = 0;
};

/// The rows of a .sas7bdat file, a block at a time.
///
/// ReadStat pushes a whole file through callbacks and cannot pause, and starting it again at a row offset
/// reads all that comes before. So its single pass runs on a thread, which stays a few blocks ahead.
class SasStream {
public:
    explicit SasStream(QString path) : path(std::move(path)) {}
    ~SasStream();

    /// Waits until the columns are known. False when the file fails before its first block.
    bool start();
    const std::vector<RowsetColumn>& columns() const { return described; }
    /// Valid until the next call. Null after the last, and after a failure.
    const SasBlock* nextBlock();
    /// Once `start` or `nextBlock` has given nothing: why, or empty at the end of a sound file.
    const QString& problem() const { return failure; }

    const QString path;

private:
    // On the parser's thread. Those that return a bool return false to abort the pass.
    void parse();
    bool hasNoColumns() const;
    bool addColumn(const readstat_variable_t& variable);
    bool addValue(const readstat_variable_t& variable, const readstat_value_t& value);
    bool beginBlock();
    void publishBlock();
    template<class Handler>
    static int handle(void* self, Handler handler) noexcept;

    std::vector<RowsetColumn> described;
    std::size_t rowBytes = 0;
    QString failure;
    SasBlock* filling = nullptr;
    RowsetValue* nextValue = nullptr;
    RowsetValue* blockEnd = nullptr;

    // Block n lies at n modulo their number.
    std::array<SasBlock, 4> blocks;
    std::mutex mutex;
    std::condition_variable changed;
    std::size_t published = 0;
    std::size_t taken = 0;
    bool hasEnded = false;
    bool isAbandoned = false;
    std::thread thread;
};
