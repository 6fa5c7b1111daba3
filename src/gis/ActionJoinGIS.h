#pragma once

#include "gis/GisAction.h"

/// Joins each row of table A (pin 0) with the rows of table B (pin 1) whose geometry stands in the chosen
/// relation to its own. Table B is held in memory.
class ActionJoinGIS : public GisAction {
public:
    enum JoinType { LeftJoin = 0, InnerJoin = 1 };

    ActionJoinGIS(const XMLNode& node, GlobalParameters* parameters);
    ~ActionJoinGIS() override;

    UpdateClassWidget* createInterface(QWidget* parent) override;
    void setRunFunction() override;
    int closeRun() override;
    bool hasSideEffects() const override { return userInsert || userMakeGeom || userQuery; }

    int mode = 0; ///< the relation
    int joinType = InnerJoin;
    bool outputAllColumns = true;
    QStringList selectedColumns; ///< of table B, without `outputAllColumns`
    bool joinStatus = false;
    bool ignoreErrorOnB = false;
    bool accurate = true;
    int geometryA = PointFormat;
    int geometryB = Base64Format;
    QString joinColA, joinColB;
    QString prefixA, prefixB;
    QString nominalA, nominalB; ///< optional keys that must be equal too
    // The user's own commands 1, 2 and 3.
    bool userInsert = false, userMakeGeom = false, userQuery = false;
    QString userInsertSQL, userMakeGeomSQL, userSQL;

private:
    struct Run;

    double oldestHostVersion() const override { return 2.74; }
    void saveContent(QTextStream& out) override;

    int firstStep();
    int startWithoutA();
    int startWithoutB(const OneRow& a);
    int passThroughStep();
    bool findColumnOnPin(int& index, const OneRow& row, const QString& name, int pin,
                         const char* setting = nullptr);
    bool checkJoinColumn(const OneRow& row, int index, const QString& name, int pin);
    bool findNominalColumns(const OneRow& a, const OneRow& b);
    void setUpColumnsOfA(const OneRow& a);
    bool setUpColumnsOfB(const OneRow& b);

    // JoinTableB.cpp
    bool loadTableB(const OneRow* b);
    bool prepareInsert(SqliteStatement& insert);
    bool insertRowOfB(sqlite3_stmt* insert, const OneRow& b, qint64 rowIndex);
    bool rejectRowOfB(CappedWarning& warnings, const QString& message);
    bool indexTableB();

    // JoinMatching.cpp
    bool prepareQueries();
    int rowStep();
    int nextMatchStep();
    int matchRow(const OneRow& a);
    Cell findMatches(const OneRow& a);
    const char* bindGeometryOfA(Cell cell);
    QString runQueries();
    void warnAboutRowOfA(const QString& reason);

    std::unique_ptr<Run> run;
};
