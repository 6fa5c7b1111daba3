#pragma once

#include "host/XMLNode.h"
#include "sqlwizard/MetaDB.h"
#include "sqlwizard/ProfileTemplate.h"

#include <QSet>

/// The profiles of "ExtractDBMeta.xml" in the application's directory. It is read once; while it is missing
/// there are none.
const QVector<XMLNode>& engineProfiles();
QString profileName(const XMLNode& profile);
/// The index of the first profile whose detection query fits the source; negative when none does.
int detectProfile(const QVector<XMLNode>& profiles, MetaDB& source);

struct ObjectList {
    QVector<DBObjectInfo> objects;
    QSet<QString> systemSchemas; ///< in upper case
};

/// What a profile finds when it is loaded.
struct CatalogueOverview {
    QStringList databases;
    QStringList schemas;
    CatalogueScope scope; ///< with the default database and schema
    ObjectList list;
};

/// Reads a source's catalogue as a profile of its engine says.
class EngineProfile {
public:
    EngineProfile(XMLNode profile, MetaDB& source, const GlobalParameters& parameters);

    /// The scope's database, if it has one, stays.
    CatalogueOverview loadOverview(CatalogueScope scope);
    ObjectList loadObjects(const CatalogueScope& scope);
    /// The statement that describes a table; empty when the profile has none.
    QString describeSQL(const QString& qualifiedTableName) const;

    const QString identifierQuote;
    /// Whether only what the scope shows is loaded, so that a change of scope calls for another load.
    const bool slowMode;

private:
    void runProfileQuery(const XMLNode& element, const CatalogueScope& scope);
    QStringList listNames(const char* element, const CatalogueScope& scope);
    QString defaultName(const char* element, const CatalogueScope& scope);
    QVector<DBObjectInfo> queryObjects(const char* element, const CatalogueScope& scope);
    void loadObjectKinds(const CatalogueScope& scope, ObjectList& list);
    void loadObjectsSingleQuery(const CatalogueScope& scope, ObjectList& list);
    int columnOf(const char* attribute) const;
    QStringList nameList(const char* attribute) const;

    const XMLNode profile;
    const XMLNode objectsElement;
    MetaDB& source;
    const GlobalParameters& parameters;
    QString serverVersion;
};
