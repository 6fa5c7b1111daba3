#pragma once

#include "common/CappedWarning.h"
#include "common/ConnectorAction.h"
#include "gis/GeometryCells.h"
#include "gis/WorkDatabase.h"

inline constexpr char gisTag[] = "360_GIS";
inline constexpr char wgs84Srid[] = "4326";

inline constexpr std::initializer_list<int> everyFormat = {PointFormat, RectangleFormat, WktFormat, HexFormat,
                                                           Base64Format};

/// The text, then "geometryFormat='9'; ExpandGIS takes 0 (point), 1 (rectangle), 2 (WKT), 3 (hexadecimal) or
/// 4 (Base64)."
QString unsupportedFormat(const QString& text, const QString& action, int format,
                          std::initializer_list<int> accepted = everyFormat,
                          const char* setting = "geometryFormat");

/// What a warning about a cell that could not be read in this format adds when the cell looks like another
/// format: "; the cell holds 'POINT(4.35 50.85)', which looks like WKT (geometryFormat='2')". Without a
/// setting, the column has no other format to take.
QString misreadCell(int format, Cell cell, const char* setting = "geometryFormat");

/// What the GIS actions share: the steps that set a run up. Each returns true, with the run failed, when it
/// cannot be done, so that they chain: `if (openWorkDatabase(...) || prepare(...)) return 1;`
class GisAction : public ConnectorAction {
public:
    /// A private work database leaves no trace.
    bool hasSideEffects() const override { return false; }

    // An action that saves one of these declares it among its attributes.
    bool debug = false;
    bool errMgt = false; ///< shown by the panels; no run reads it

    /// `fail`, unless the user's stop is what ended the statement. Returns true either way.
    bool failUnlessStopped(const QString& message);

protected:
    enum class Metadata { None, Spatial, Advanced };

    /// `logLabel` begins the action's lines in the log.
    GisAction(const CatalogueEntry& entry, const char* logLabel, const XMLNode& node,
              GlobalParameters* parameters);

    double oldestHostVersion() const override { return 2.71; }
    /// Refuses the run without SpatiaLite.
    bool prepareRun() override;

    /// A fresh private database, whose long statements end when the user stops the run.
    bool openWorkDatabase(WorkDatabase& database, Metadata metadata = Metadata::Spatial);
    /// `userCommand` is the number under which the panel shows the user's own statement, if it is one.
    bool prepare(SqliteStatement& statement, const WorkDatabase& database, const QString& sql,
                 int userCommand = 0);
    /// Shows a statement in the log, when `debug` is on.
    void logCommand(int number, const QString& sql) const;

    // Columns of pin 0. `setting` names the attribute that holds the name, for a message when it is empty.
    bool findColumn(int& index, const OneRow& row, const QString& name, const char* setting = nullptr);
    /// " Its columns are 'a' and 'b'.", for a message about a column `missing` that the row lacks; an empty
    /// name first says that the setting is.
    static QString columnsOf(const OneRow& row, const QString& missing, const char* setting = nullptr);
    /// "`one` 'a'", or "`many` 'a', 'b' and 'c'"; `names` must not be empty.
    static QString namesOf(QStringList names, const QString& one, const QString& many);
    /// It must have the type 'U'. `role` is what the message calls it.
    bool findGeometryColumn(int& index, const OneRow& row, const QString& name, const char* setting = nullptr,
                            const char* role = "geometry");

    /// Fails with the text, followed by the format that the setting has and those that the action takes.
    bool failOnFormat(int format, std::initializer_list<int> accepted = everyFormat,
                      const QString& text = "Error: unsupported geometry type",
                      const char* setting = "geometryFormat");

    // A setting goes into a statement only as a number: `sql` gets its text, trimmed.
    bool checkInteger(QString& sql, const char* setting, const QString& text);
    bool checkDecimal(QString& sql, const char* setting, const QString& text);

    const QString logLabel;
};

/// Binds the geometry cells of a run, with a limited number of warnings about those that are malformed.
class GeometryBinder {
public:
    /// `setting` names the format of the cells, if the user chooses it.
    GeometryBinder(ConnectorAction& action, const QString& label, const char* setting = "geometryFormat");

    /// Returns true when the cell is not bound. That is a warning about the row with this index, except for
    /// an unknown format, which fails the run.
    /// A column whose format is fixed, not `setting`, is not `chosen`.
    bool bind(int format, sqlite3_stmt* statement, Cell cell, int first, qint64 rowIndex, bool chosen = true);
    /// Binds the blob that `bind` decoded last; the cell itself in the other formats.
    bool rebind(int format, sqlite3_stmt* statement, Cell cell, int first, qint64 rowIndex);
    /// Warns of a cell that was bound but that SpatiaLite cannot read, as of a malformed one.
    void reportUnreadable(int format, qint64 rowIndex, Cell cell)
    {
        report(malformedGeometry(format), rowIndex, format, cell, setting);
    }
    /// Leaves room about each coordinate, so that a geometry grown by this distance can still be computed.
    void allowFor(double margin) { buffer.margin = margin; }

private:
    bool report(const char* error, qint64 rowIndex, int format = -1, Cell cell = nullptr,
                const char* cellSetting = nullptr);

    ConnectorAction& action;
    QString label;
    const char* setting;
    GeometryBuffer buffer;
    CappedWarning warnings;
};
