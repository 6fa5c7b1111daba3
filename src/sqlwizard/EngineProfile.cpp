#include "sqlwizard/EngineProfile.h"

#include "host/GlobalParameters.h"
#include "sqlwizard/Identifiers.h"

#include <QCoreApplication>
#include <QHash>

#include <utility>

namespace {

bool fits(const XMLNode& detect, MetaDB& source)
{
    source.runQuery(detect.getText().trimmed());
    const QString field = xmltoa(detect.getAttribute("field"));
    const int column = field.isEmpty() ? 0 : source.columnIndex(field);
    return column >= 0 && source.columnContains(column, xmltoa(detect.getAttribute("content")));
}

void addIfAbsent(QStringList& schemas, const QString& schema)
{
    if (!schema.isEmpty() && !schemas.contains(schema, Qt::CaseInsensitive))
        schemas.append(schema);
}

/// A table or view of a system schema is a system object.
void setKind(DBObjectInfo& object, int kind, const QSet<QString>& systemSchemas)
{
    const bool hasSystemKind = kind == DBObjectInfo::Table || kind == DBObjectInfo::View;
    object.kind = kind + (hasSystemKind && systemSchemas.contains(object.schema.toUpper()));
}

} // namespace

const QVector<XMLNode>& engineProfiles()
{
    static QVector<XMLNode> profiles;
    if (profiles.isEmpty())
        profiles = XMLNode::parseFile(QCoreApplication::applicationDirPath() + "/ExtractDBMeta.xml",
                                      "Vexo_Extract_Meta")
                       .getChildNodes();
    return profiles;
}

QString profileName(const XMLNode& profile)
{
    return xmltoa(profile.getAttribute("name"));
}

int detectProfile(const QVector<XMLNode>& profiles, MetaDB& source)
{
    for (int i = 0; i < profiles.size(); ++i)
        if (fits(profiles[i].getChildNode("Detect"), source))
            return i;
    return -1;
}

EngineProfile::EngineProfile(XMLNode profile, MetaDB& source, const GlobalParameters& parameters)
    : identifierQuote(xmltoa(profile.getAttribute("qualifier"), "\"")),
      slowMode(xmltoi(profile.getChildNode("Objects").getAttribute("slowMode")) != 0), profile(profile),
      objectsElement(profile.getChildNode("Objects")), source(source), parameters(parameters)
{
    source.runQuery(profile.getChildNode("Version").getText().trimmed());
    serverVersion = source.firstValue();
}

CatalogueOverview EngineProfile::loadOverview(CatalogueScope scope)
{
    const QString keptDatabase = std::exchange(scope.database, {});
    const QString alwaysThere = xmltoa(profile.getChildNode("SchemaList").getAttribute("alwaysThere"));
    scope.schema.clear();

    CatalogueOverview overview;
    overview.databases = listNames("DBList", scope);
    scope.database = keptDatabase.isEmpty() ? defaultName("DefaultDBName", scope) : keptDatabase;
    overview.schemas = listNames("SchemaList", scope);
    scope.schema = defaultName("DefaultSchemaName", scope);
    if (scope.schema.isEmpty())
        scope.schema = alwaysThere;
    overview.scope = scope;
    overview.list = loadObjects(scope);
    for (const DBObjectInfo& object : std::as_const(overview.list.objects))
        addIfAbsent(overview.schemas, object.schema);
    addIfAbsent(overview.schemas, alwaysThere);
    return overview;
}

ObjectList EngineProfile::loadObjects(const CatalogueScope& scope)
{
    const QStringList systemSchemas = nameList("SystemSchemaNames");
    ObjectList list{{}, {systemSchemas.begin(), systemSchemas.end()}};
    if (xmltoi(objectsElement.getAttribute("mode")) == 0)
        loadObjectsSingleQuery(scope, list);
    else
        loadObjectKinds(scope, list);
    return list;
}

QString EngineProfile::describeSQL(const QString& qualifiedTableName) const
{
    return profile.getChildNode("DescribeSQL").getText().trimmed().replace("%1", qualifiedTableName);
}

void EngineProfile::runProfileQuery(const XMLNode& element, const CatalogueScope& scope)
{
    const QString text =
        parameters.expandStringSQL(serverVersion, scope.database, scope.schema, element.getText()).trimmed();
    if (text.startsWith("SyntaxError:"))
        source.setError(text);
    else
        source.runQuery(expandPlaceholders(text, scope, identifierQuote));
}

QStringList EngineProfile::listNames(const char* element, const CatalogueScope& scope)
{
    const XMLNode query = profile.getChildNode(element);
    runProfileQuery(query, scope);
    return unquoteIdentifierList(source.columnValues(xmltoa(query.getAttribute("NameFieldName"))));
}

QString EngineProfile::defaultName(const char* element, const CatalogueScope& scope)
{
    runProfileQuery(profile.getChildNode(element), scope);
    return unquoteIdentifier(source.firstValue()).trimmed();
}

/// One object for each row, which the source still holds.
QVector<DBObjectInfo> EngineProfile::queryObjects(const char* element, const CatalogueScope& scope)
{
    runProfileQuery(objectsElement.getChildNode(element), scope);
    const int name = std::max(columnOf("nameFieldName"), 0);
    const int schema = columnOf("schemaFieldName");
    const int comment = columnOf("commentFieldName");
    QVector<DBObjectInfo> objects;
    for (const QStringList& row : source.rows)
        objects.append({row.value(name), unquoteIdentifier(row.value(schema)), row.value(comment)});
    return objects;
}

void EngineProfile::loadObjectKinds(const CatalogueScope& scope, ObjectList& list)
{
    const int shown = scope.display;
    const std::tuple<const char*, DBObjectInfo::Kind, bool> queries[] = {
        {"QT", DBObjectInfo::Table, shown < ShowViews},
        {"QV", DBObjectInfo::View, shown >= ShowTablesAndViews && shown <= ShowAllViews},
        {"QMV", DBObjectInfo::MaterializedView,
         shown == ShowAllKinds || shown == ShowAllViews || shown == ShowMaterializedViews},
        {"QS", DBObjectInfo::SystemTable, scope.includesSystem && shown < ShowViews},
        {"QSV", DBObjectInfo::SystemView, scope.includesSystem && shown >= ShowViews},
    };
    for (const auto& [element, kind, isShown] : queries) {
        if (slowMode && !isShown)
            continue;
        for (DBObjectInfo& object : queryObjects(element, scope)) {
            setKind(object, kind, list.systemSchemas);
            list.objects.append(object);
        }
    }
}

void EngineProfile::loadObjectsSingleQuery(const CatalogueScope& scope, ObjectList& list)
{
    list.objects = queryObjects("Q", scope);
    const int typeColumn = columnOf("typeFieldName");
    if (typeColumn < 0)
        return;
    QHash<QString, int> kindOfType;
    int nextKind = DBObjectInfo::Table;
    for (const char* attribute :
         {"tableType", "systemTableType", "viewType", "systemViewType", "mViewType"}) {
        for (const QString& type : nameList(attribute))
            kindOfType.insert(type, nextKind);
        ++nextKind;
    }
    for (int i = 0; i < list.objects.size(); ++i) {
        DBObjectInfo& object = list.objects[i];
        const int kind =
            kindOfType.value(source.rows[i].value(typeColumn).trimmed().toUpper(), DBObjectInfo::Unknown);
        setKind(object, kind, list.systemSchemas);
        if (kind == DBObjectInfo::SystemTable || kind == DBObjectInfo::SystemView)
            list.systemSchemas.insert(object.schema.toUpper());
    }
}

/// The result column that an attribute of "Objects" names; negative when there is none.
int EngineProfile::columnOf(const char* attribute) const
{
    const QString name = xmltoa(objectsElement.getAttribute(attribute));
    return name.isEmpty() ? -1 : source.columnIndex(name);
}

QStringList EngineProfile::nameList(const char* attribute) const
{
    QStringList names =
        xmltoa(objectsElement.getAttribute(attribute)).toUpper().split(',', Qt::SkipEmptyParts);
    for (QString& name : names)
        name = name.trimmed();
    return names;
}
