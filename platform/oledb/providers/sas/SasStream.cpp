/*
 * Parses a SAS file on a thread of its own and hands its rows over in blocks, through a ring of
 * reused buffers. start launches parse and waits for the first block or the end; the parser's
 * callbacks fill a block value by value, and nextBlock gives out the published ones in order. The
 * mutex guards the counters published and taken, which tell the slots in use. The failure text is
 * complete before hasEnded is set, so it must be read only after the end.
 */
#include "sasprovider/SasStream.h"

#include "sasprovider/SasLayout.h"

#include <QFile>

#include <algorithm>
#include <cstring>

namespace {

/// Large enough to make the threads' meetings rare, and small enough for the processor's cache.
constexpr std::size_t blockBytes = 512 * 1024;

RowsetValue textValue(const char* utf8, RowBuffer& texts)
{
    const std::size_t size = utf8 ? std::strlen(utf8) : 0;
    // Every allocation is even, so the units are aligned. No text has more units than bytes.
    auto* units = reinterpret_cast<char16_t*>(texts.alloc(2 * size));
    unsigned char allBits = 0;
    for (std::size_t i = 0; i < size; ++i) {
        const unsigned char byte = utf8[i];
        allBits |= byte;
        units[i] = byte;
    }
    // Pure ASCII is finished here. Otherwise the widened bytes are overwritten: 'é' arrives as the
    // bytes C3 A9, with room for two units, and leaves as the single unit 00E9.
    if (allBits < 0x80)
        return RowsetValue::ofText(units, size);
    const QString text = QString::fromUtf8(utf8, int(size));
    std::copy_n(oleText(text), text.size(), units);
    return RowsetValue::ofText(units, text.size());
}

} // namespace

SasStream::~SasStream()
{
    {
        // Set under the lock, so that a parser about to wait in beginBlock cannot miss it between
        // its test and its sleep.
        const std::lock_guard lock(mutex);
        isAbandoned = true;
    }
    changed.notify_all();
    if (thread.joinable())
        thread.join();
}

bool SasStream::start()
{
    thread = std::thread(&SasStream::parse, this);
    std::unique_lock lock(mutex);
    changed.wait(lock, [this] { return published > 0 || hasEnded; });
    return published > 0 || failure.isEmpty();
}

const SasBlock* SasStream::nextBlock()
{
    std::unique_lock lock(mutex);
    changed.wait(lock, [this] { return taken < published || hasEnded; });
    if (taken == published)
        return nullptr;
    changed.notify_all();
    return &blocks[taken++ % blocks.size()];
}

template<class Handler>
int SasStream::handle(void* self, Handler handler) noexcept
{
    auto& stream = *static_cast<SasStream*>(self);
    // An exception must not pass through the C parser that calls the handlers, so it becomes an
    // abort. parse keeps a failure text that is already set, so the parser's own message does not
    // replace this one.
    try {
        return handler(stream) ? READSTAT_HANDLER_OK : READSTAT_HANDLER_ABORT;
    } catch (const std::bad_alloc&) {
        stream.failure = QStringLiteral("out of memory");
        return READSTAT_HANDLER_ABORT;
    }
}

void SasStream::parse()
{
    readstat_parser_t* parser = readstat_parser_init();
    readstat_set_variable_handler(parser, [](int, readstat_variable_t* variable, const char*, void* self) {
        return handle(self, [&](SasStream& stream) { return stream.addColumn(*variable); });
    });
    readstat_set_value_handler(
        parser, [](int, readstat_variable_t* variable, readstat_value_t value, void* self) {
            return handle(self, [&](SasStream& stream) { return stream.addValue(*variable, value); });
        });
    readstat_error_t error = readstat_parse_sas7bdat(parser, QFile::encodeName(path).constData(), this);
    readstat_parser_free(parser);
    // The parser fails on a file without columns, which is a sound table without rows.
    if (error != READSTAT_OK && failure.isEmpty() && described.empty() && hasNoColumns())
        error = READSTAT_OK;

    // A partly filled block goes out only after a sound end. On an error its rows are dropped, and
    // the consumer meets the failure after the blocks published earlier.
    if (error == READSTAT_OK && filling)
        publishBlock();
    if (error != READSTAT_OK && failure.isEmpty())
        failure = readstat_error_message(error);
    const std::lock_guard lock(mutex);
    hasEnded = true;
    changed.notify_all();
}

bool SasStream::hasNoColumns() const
{
    const std::optional<SasField> count = findSasField(path, SasSubheader::ColumnSize, 1);
    return count && count->value == 0;
}

bool SasStream::addColumn(const readstat_variable_t& variable)
{
    const bool isText = variable.type == READSTAT_TYPE_STRING;
    described.push_back({variable.name, isText ? DBTYPE_WSTR : DBTYPE_R8, variable.storage_width});
    rowBytes += sizeof(RowsetValue) + (isText ? 2 * variable.storage_width : 0);
    return true;
}

bool SasStream::addValue(const readstat_variable_t& variable, const readstat_value_t& value)
{
    if (!filling && !beginBlock())
        return false;
    if (variable.type == READSTAT_TYPE_STRING)
        *nextValue = textValue(value.v.string_value, filling->texts);
    else if (value.is_system_missing || value.is_tagged_missing)
        *nextValue = {};
    else
        *nextValue = RowsetValue::ofNumber(value.v.double_value);
    if (++nextValue == blockEnd)
        publishBlock();
    return true;
}

bool SasStream::beginBlock()
{
    {
        // The consumer still reads the block that it took last.
        std::unique_lock lock(mutex);
        // With 4 blocks, say, filling starts only while at most 2 wait untaken, which leaves one
        // for the consumer and one to fill.
        changed.wait(lock, [this] { return published - taken < blocks.size() - 1 || isAbandoned; });
        if (isAbandoned)
            return false;
    }
    filling = &blocks[published % blocks.size()];
    // A block holds whole rows: at 1000 bytes a row and 3 columns, 524288 / 1000 gives 524 rows,
    // so 1572 values. A row larger than blockBytes still gets a block for itself.
    filling->values.resize(std::max<std::size_t>(blockBytes / rowBytes, 1) * described.size());
    filling->texts.reset();
    nextValue = filling->values.data();
    blockEnd = nextValue + filling->values.size();
    return true;
}

void SasStream::publishBlock()
{
    // The row count must be set before published grows, because from then on the consumer may read
    // the block.
    filling->rowCount = (nextValue - filling->values.data()) / described.size();
    filling = nullptr;
    const std::lock_guard lock(mutex);
    ++published;
    changed.notify_all();
}
