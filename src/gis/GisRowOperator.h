#pragma once

#include "gis/GisAction.h"
#include "gis/KnownSrids.h"

#include <optional>

/// An action that runs one statement on the geometry of each row, and hands the row on with the result.
/// A row whose geometry is malformed, or for which the statement gives nothing, has missing results.
class GisRowOperator : public GisAction {
public:
    void setRunFunction() override;
    int closeRun() override;

    QString geometryCol;
    int geometryFormat = Base64Format;

protected:
    using GisAction::GisAction;

    struct Run {
        WorkDatabase database{};
        SqliteStatement statement{};
        GeometryBinder binder;
        RowBuffer cells{10000}; ///< the results of the current row
        qint64 rowIndex = 0;
        int geometryIndex = 0;
        /// The results take the geometry's place, unless columns are added for them.
        int firstResult = 0;
        std::vector<Cell> missingResults{missingTextCell};
        /// With `checkSrids`.
        std::unique_ptr<KnownSrids> srids{};
        QString missingOfUnknownSrid{};
        std::optional<CappedWarning> sridWarnings{};
    };

    /// The spatial tables that the statements need. SpatiaLite looks a SRID up there to project or to measure
    /// on the ellipsoid; nothing else of a row operator reads them, and making them takes longer than the
    /// rest of the set-up, so that most runs go without.
    virtual Metadata metadata() const { return Metadata::None; }
    virtual QString bindLabel() const { return logLabel; }
    /// The attribute that names the geometry column.
    virtual const char* geometrySetting() const { return "geometryCol"; }
    virtual bool findGeometry(const OneRow& input);
    /// Checks the settings, adds the result columns and prepares the statement. True when the run failed.
    virtual bool setUp(const OneRow& input) = 0;

    /// Fills the results, which start out missing. False drops the row.
    virtual bool computeResults(const OneRow& input, Cell* results);
    /// Takes them from the statement's row: by default one geometry, in Base64.
    virtual void readResults(Cell* results);

    void addResultColumn(const QString& name, char type = 'U');
    bool prepareStatement(const QString& sql) { return prepare(run->statement, run->database, sql); }
    /// Shows it as command 2 first.
    bool logAndPrepareStatement(const QString& sql);
    /// Gives the statement KnownSrid (see KnownSrids.h). Each SRID that it finds unknown is said once, with
    /// `missing`, what is then missing of a geometry, in place of SpatiaLite's complaint for each row.
    bool checkSrids(const QString& missing);
    /// Binds the row's geometry from parameter 1 on. True when it is not bound.
    bool bindRowGeometry(const OneRow& input);

    OneRow& output() { return *getOutputRowForOutputPin(0); }
    int rowStep();

    std::unique_ptr<Run> run;

private:
    int firstStep();
    int handle(const OneRow& input);
};
