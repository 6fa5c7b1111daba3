/*
 * Serves a directory of SAS files as an OLE DB data source. Connecting checks the directory, a
 * session keeps its own copy of it, and OpenRowset matches a table name to exactly one file,
 * starts a SasStream on that file and passes the stream to a rowset. The rowset pulls blocks from
 * the stream and points into them instead of copying values. A file that cannot be read is
 * reported at open when the stream fails to start, and at a fetch when parsing fails later.
 */
#include "sasprovider/SasProvider.h"

#include "provider/DataSource.h"
#include "provider/ErrorRecords.h"
#include "provider/SchemaRowsets.h"
#include "sasprovider/SasStream.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

namespace {

const QLatin1String extension(".sas7bdat");

HRESULT raiseSasError(HRESULT code, const QString& description)
{
    return raiseError(code, "SAS local provider", description);
}

HRESULT raiseReadError(const SasStream& stream)
{
    // The parser says no more of an empty file, a folder or a broken link than that it could not read it.
    const QFileInfo file(stream.path);
    const QString emptiness = file.isDir()       ? "; it is a folder"
                              : !file.exists()   ? "; it does not exist"
                              : file.size() == 0 ? "; it is empty"
                                                 : "";
    // One arg call fills all three places at once, so a '%2' inside the path stays as it is.
    return raiseSasError(
        E_FAIL, QString("The file '%1' cannot be read: %2%3").arg(stream.path, stream.problem(), emptiness));
}

class SasRowset : public Rowset {
public:
    // The base class is initialised before the member, so the columns are read before the stream
    // is moved away. The stream must have been started, because its parser finds the columns.
    explicit SasRowset(std::unique_ptr<SasStream> stream)
        : Rowset(stream->columns()), stream(std::move(stream))
    {
    }

private:
    HRESULT fetchBlock(std::size_t, std::size_t& rowCount) override
    {
        block = stream->nextBlock();
        rowCount = block ? block->rowCount : 0;
        // No block means either the end of the rows or a failure, and only the stream's problem
        // text tells them apart. The end is S_OK with a row count of 0.
        return block || stream->problem().isEmpty() ? S_OK : raiseReadError(*stream);
    }

    // Values lie row after row: with 3 columns, row 2 starts at value 6. The pointer holds until
    // the next fetchBlock, after which the parser may reuse the block.
    const RowsetValue* valuesOf(std::size_t row) override { return &block->values[row * columns.size()]; }

    const std::unique_ptr<SasStream> stream;
    const SasBlock* block = nullptr;
};

/// The names of the directory's files that pass the test, sorted.
template<class Test>
QStringList filesIn(const QDir& directory, Test test)
{
    QStringList names;
    for (QDirIterator entries(directory.path(), QDir::Files | QDir::Hidden); entries.hasNext();) {
        entries.next();
        if (test(entries.fileName()))
            names.append(entries.fileName());
    }
    names.sort();
    return names;
}

class SasSession : public IOpenRowset, public IDBSchemaRowset {
public:
    using Interfaces = InterfaceList<IOpenRowset, IDBSchemaRowset>;

    explicit SasSession(const QDir& directory) : directory(directory) {}

    HRESULT OpenRowset(IUnknown*, const DBID* table, const DBID*, IID wanted, unsigned, DBPROPSET*,
                       IUnknown** rowset) override
    {
        *rowset = nullptr;
        const QString name = fromOleText(table->pwszName);
        const QStringList files = filesOfTable(name);
        if (files.isEmpty())
            return raiseSasError(
                DB_E_NOTABLE,
                QString("There is no table '%1' in '%2': no file there is named '%1.sas7bdat' or '%1', "
                        "in any letter case.")
                    .arg(name, directory.path()));
        // With Sales.sas7bdat and SALES.sas7bdat on a file system that tells case apart, 'sales'
        // matches both and is refused, while 'Sales' finds its own file directly.
        if (files.size() > 1)
            return raiseSasError(DB_E_NOTABLE,
                                 QString("The table '%1' could be any of these files in '%2': %3.")
                                     .arg(name, directory.path(), files.join(", ")));
        auto stream = std::make_unique<SasStream>(directory.filePath(files.first()));
        if (!stream->start())
            return raiseReadError(*stream);
        return createObject<SasRowset>(wanted, rowset, std::move(stream));
    }

    HRESULT GetRowset(IUnknown*, GUID schema, unsigned, const VARIANT*, IID wanted, unsigned, DBPROPSET*,
                      IUnknown** rowset) override
    {
        *rowset = nullptr;
        if (schema != DBSCHEMA_TABLES)
            return raiseSasError(E_INVALIDARG, "This provider lists only its tables.");
        std::vector<SchemaTable> tables;
        // The extension is compared with its case, so DATA.SAS7BDAT is not listed, though it opens
        // by its whole name.
        for (const QString& file :
             filesIn(directory, [](const QString& name) { return name.endsWith(extension); }))
            tables.push_back({{}, {}, file.chopped(extension.size()), "TABLE"});
        return createTablesRowset(tables, wanted, rowset);
    }

private:
    /// The file named as the table is, else those named so in other letters. A file without the usual
    /// extension goes by its whole name. The folder is listed only for other letters: a reader of each file
    /// of a large folder would list it once a file.
    QStringList filesOfTable(const QString& table) const
    {
        // A name with a slash could lead to a file of another folder, so it skips the direct look.
        // No listed file name holds a slash, so the search below finds nothing for it either.
        if (!table.isEmpty() && !table.contains('/')) {
            // A folder or a broken link of the table's name is that table too, which opening then reports.
            if (const QFileInfo usual(directory.filePath(table + extension));
                usual.exists() || usual.isSymLink())
                return {usual.fileName()};
            if (QFileInfo(directory.filePath(table)).isFile())
                return {table};
        }
        const QString upper = table.toUpper();
        const QStringList usual = filesIn(directory, [&](const QString& name) {
            return name.endsWith(extension) && name.chopped(extension.size()).toUpper() == upper;
        });
        // A file whose whole name matches counts only when no file with the extension does.
        return !usual.isEmpty()
                   ? usual
                   : filesIn(directory, [&](const QString& name) { return name.toUpper() == upper; });
    }

    const QDir directory;
};

class SasDataSource : public DataSource {
    HRESULT connect() override
    {
        const QString location = property(DBPROP_INIT_DATASOURCE).replace('\\', '/');
        directory.setPath(location);
        // QDir takes an empty path for the working directory, which exists, so an empty location
        // needs a test of its own.
        if (location.isEmpty() || !directory.exists())
            return raiseSasError(E_FAIL, QString("The location '%1' is not a directory.").arg(location));
        return S_OK;
    }

    HRESULT openSession(IID wanted, IUnknown** session) override
    {
        return createObject<SasSession>(wanted, session, directory);
    }

    QDir directory;
};

} // namespace

HRESULT createSasDataSource(IID wanted, IUnknown** dataSource)
{
    return createObject<SasDataSource>(wanted, dataSource);
}
