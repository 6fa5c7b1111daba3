/*
 * Writes .sas7bdat test files by feeding rows to ReadStat, whose output bytes a callback passes
 * straight into a QFile. Both public writers that take no row function end in the row-by-row one,
 * the table overload by wrapping its rows in a lambda. Whatever ReadStat itself does not produce
 * is patched into the file afterwards, at fixed or looked-up offsets. Every ReadStat call whose
 * status is checked turns a failure into an exception.
 */
#include "support/SasFiles.h"

#include "sasprovider/SasLayout.h"

#include <QFile>

#include <readstat.h>

namespace {

void check(readstat_error_t error)
{
    if (error != READSTAT_OK)
        throw std::runtime_error(readstat_error_message(error));
}

// The column's declared type, not the value's, decides between text and number. Missing values go
// first because they hold neither, so asking them for `text()` or `number()` would throw.
readstat_error_t insert(readstat_writer_t* writer, int column, const Value& value, const SasFormat& format)
{
    const readstat_variable_t* variable = readstat_get_variable(writer, column);
    if (value.isMissing())
        return readstat_insert_missing_value(writer, variable);
    if (variable->type == READSTAT_TYPE_STRING)
        return readstat_insert_string_value(
            writer, variable, format.isLatin1 ? value.text().toLatin1() : value.text().toUtf8());
    // A text in a numeric column stands for a special missing value, and its second character is
    // the tag: ".A" inserts the tag 'A'.
    if (std::holds_alternative<QString>(value.content))
        return readstat_insert_tagged_missing_value(writer, variable, value.text().at(1).toLatin1());
    return readstat_insert_double_value(writer, variable, value.number());
}

} // namespace

void writeSasFile(const QString& path, const QStringList& columns, int rowCount,
                  const std::function<Row(int)>& rowAt, const SasFormat& format)
{
    QFile file(path);
    check(file.open(QIODevice::WriteOnly) ? READSTAT_OK : READSTAT_ERROR_OPEN);
    const std::unique_ptr<readstat_writer_t, void (*)(readstat_writer_t*)> owner(readstat_writer_init(),
                                                                                 readstat_writer_free);
    readstat_writer_t* writer = owner.get();
    // `file` here is the pointer given to `readstat_begin_writing_sas7bdat`, so that call must
    // pass a `QFile*`.
    readstat_set_data_writer(writer, [](const void* bytes, std::size_t size, void* file) -> ssize_t {
        return static_cast<QFile*>(file)->write(static_cast<const char*>(bytes), qint64(size));
    });
    readstat_writer_set_compression(writer,
                                    format.isCompressed ? READSTAT_COMPRESS_ROWS : READSTAT_COMPRESS_NONE);
    readstat_writer_set_file_format_is_64bit(writer, format.is64Bit);
    for (const QString& column : columns)
        readstat_add_variable(writer, column.section(':', 0, 0).toUtf8(),
                              column.endsWith(":F") ? READSTAT_TYPE_DOUBLE : READSTAT_TYPE_STRING,
                              format.textWidth);

    check(readstat_begin_writing_sas7bdat(writer, &file, rowCount));
    for (int i = 0; i < rowCount; ++i) {
        // `rowCount` was announced to ReadStat beforehand, so the loop delivers exactly that many
        // rows, and `rowAt` must answer for 0 to `rowCount` - 1.
        check(readstat_begin_row(writer));
        int column = 0;
        for (const Value& value : rowAt(i))
            check(insert(writer, column++, value, format));
        check(readstat_end_row(writer));
    }
    check(readstat_end_writing(writer));

    // The writer always claims UTF-8, and passes the bytes through.
    constexpr int encodingOffset = 70;
    constexpr char latin1Code = 29;
    // One byte is overwritten in place, which has to wait until ReadStat has finished, since its
    // callback appends at the file's current position.
    if (format.isLatin1 && file.seek(encodingOffset))
        file.putChar(latin1Code);
}

void writeSasFile(const QString& path, const Table& table, const SasFormat& format)
{
    writeSasFile(
        path, table.columns, int(table.rows.size()), [&](int i) { return table.rows[i]; }, format);
}

void writeSasFileWithoutColumns(const QString& path, const SasFormat& format)
{
    writeSasFile(path, Table{{"n:F"}, {}}, format);
    QFile file(path);
    check(file.open(QIODevice::ReadWrite) ? READSTAT_OK : READSTAT_ERROR_OPEN);
    // Each entry gives a field and the value it must have now: one column, and 8 bytes a row for a
    // single double. Checking this before zeroing makes an unexpected layout throw instead of
    // damaging some other field.
    const struct {
        SasSubheader subheader;
        int index;
        quint64 value; ///< of one variable
    } counts[] = {{SasSubheader::ColumnSize, 1, 1}, {SasSubheader::RowSize, 5, sizeof(double)}};
    for (const auto& [subheader, index, value] : counts) {
        const std::optional<SasField> field = findSasField(path, subheader, index);
        if (!field || field->value != value || !file.seek(field->offset) ||
            file.write(QByteArray(field->size, '\0')) != field->size)
            throw std::runtime_error("the file's layout is not the one expected");
    }
}
