#pragma once

#include "gis/GisAction.h"
#include "gis/files/CastSettings.h"

/// What loadShape and loadGeoPkg share: the loop over the files, the reprojection and the rows. Each file is
/// copied into a table of the work database, which is dropped before the next, so one that fails gives no
/// row and leaves nothing behind.
class GisFileLoader : public GisAction {
public:
    enum Mode { FromFileName = 0, FromInputPin = 1 };

    ~GisFileLoader() override;
    int closeRun() override;
    void setRunFunction() override { setStep<&GisFileLoader::step>(); }

    bool readsInput() const { return mode == FromInputPin; }

    QString fileName;
    int mode;
    bool allowError;
    QString fileNameCol;
    bool reprojection;
    CastSettings castSettings;

protected:
    /// A file's table in the work database. Its geometry is the last column.
    struct Layer {
        QString fileName; ///< as the messages and the rows show it
        QString table;
        QString geometryColumn; ///< empty for "geometry", which is then output as "Geometry"
        int srid = 0;
    };
    enum class Problem { Reprojection, Selection, NoData };

    GisFileLoader(const CatalogueEntry& entry, const XMLNode& node, GlobalParameters* parameters);

    bool prepareRun() override;

    /// Called with the first input row. Returns true when the run has failed.
    virtual bool findInputColumns(const OneRow& row);
    bool findInputColumn(int& index, const OneRow& row, const QString& name, const char* role,
                         const char* setting);

    /// Copies the file `layer.fileName` into the database. `input` is the row that named it, if one did.
    /// Returns the message about a file that cannot be loaded.
    virtual QString importFile(Layer& layer, sqlite3* database, const OneRow* input) = 0;
    virtual QString message(Problem problem, const QString& file, const QString& reason) const = 0;
    /// Why an empty file name names no file: the attribute or the column that gave it.
    QString unnamedFile() const;

private:
    struct Run;

    bool step();
    bool openNextFile();
    bool nextFileName(QString& path, const OneRow*& input);
    bool readyWorkDatabase();
    QString loadFile(const QString& path, const OneRow* input);
    void refuseFile(const QString& problem);

    std::unique_ptr<Run> run;
};
