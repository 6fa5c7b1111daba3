#include "common/SqlText.h"

#include <QRegularExpression>

namespace {

QRegularExpression pattern(const QString& text)
{
    return QRegularExpression(text, QRegularExpression::CaseInsensitiveOption |
                                        QRegularExpression::UseUnicodePropertiesOption);
}

/// Words before a parenthesis that are no call, and functions of every dialect that only compute.
const char* const commonWords =
    "select|from|join|on|using|where|and|or|not|in|exists|as|by|having|union|all|any|except|"
    "intersect|distinct|values|over|filter|case|when|then|else|between|like|top|"
    "count|sum|avg|min|max|stddev|variance|group_concat|string_agg|row_number|rank|dense_rank|percent_rank|"
    "cume_dist|ntile|first_value|last_value|nth_value|lag|lead|"
    "cast|convert|coalesce|nullif|ifnull|isnull|nvl|iif|char|varchar|decimal|numeric|float|"
    "abs|round|floor|ceil|ceiling|mod|power|sqrt|lower|upper|trim|ltrim|rtrim|length|len|"
    "substr|substring|left|right|concat|instr|hex|date|time|datetime|strftime|extract|now|"
    "year|month|day|to_char|to_date|generate_series|(st_)?(astext|asbinary|x|y|area)";

/// SQLite's own functions that only compute, and SpatiaLite's that make, convert, measure or compare
/// geometries. Those that read or write files, load code or change the database are not among them.
const char* const sqliteWords =
    "is|glob|match|regexp|escape|limit|offset|typeof|quote|printf|format|replace|random|randomblob|"
    "zeroblob|julianday|unixepoch|total|unicode|likely|unlikely|likelihood|sign|trunc|ln|log|log2|log10|"
    "exp|pi|pow|sin|cos|tan|asin|acos|atan|atan2|radians|degrees|unhex|octet_length|concat_ws|"
    "json|json_extract|json_array|json_object|json_type|json_valid|json_quote|json_group_array|"
    "json_group_object|sqlite_version|sqlite_source_id|changes|total_changes|last_insert_rowid|"
    "spatialite_version|geos_version|proj_version|proj4_version|castautomagic|extent|"
    "(st_)?("
    "make(point|pointz|pointm|pointzm|line|polygon|circle|ellipse|arc|envelope|valid)|point|"
    "buildmbr|buildcirclembr|collect|"
    "(geom|geometry|point|line|linestring|poly|polygon|mpoint|multipoint|mline|multilinestring|mpoly|"
    "multipolygon|geomcoll|geometrycollection)from(text|wkb)|"
    "geomfrom(ewkt|ewkb|geojson|kml|gml|fgf|twkb|gpb)|"
    "as(text|wkt|binary|wkb|ewkt|ewkb|geojson|kml|gml|svg|fgf|twkb|x3d|encodedpolyline)|"
    "x|y|z|m|srid|setsrid|geometrytype|dimension|coorddimension|is(empty|simple|valid|validreason|closed|ring)|"
    "numpoints|npoints|nrings|ndims|force_?2d|pointn|startpoint|endpoint|numgeometries|geometryn|exteriorring|numinteriorrings?|"
    "interiorringn|envelope|mbr(min|max)(x|y)|(min|max)(x|y|z|m)|area|length|glength|perimeter|"
    "geodesiclength|greatcirclelength|centroid|pointonsurface|boundary|"
    "equals|disjoint|touches|within|overlaps|crosses|intersects|contains|covers|coveredby|relate|"
    "distance|ptdistwithin|mbr(equals|disjoint|touches|within|overlaps|intersects|contains)|"
    "hausdorffdistance|azimuth|buffer|convexhull|concavehull|intersection|difference|gunion|union|"
    "symdifference|unaryunion|simplify|simplifypreservetopology|transform|"
    "(shift|scale|rotate|swap)coords|reflectcoords|castto(point|linestring|polygon|multipoint|"
    "multilinestring|multipolygon|geometrycollection|multi|single|xy|xyz|xym|xyzm)|snap|"
    "line_interpolate_point|line_locate_point|line_substring|closestpoint|shortestline|"
    "delaunaytriangulation|voronojdiagram|linesfromrings|buildarea|polygonize|reverse|forcelhr)";

/// Any function but the known ones may be the user's own, and write.
bool callsOnlyKnownFunctions(const QString& sql, const QRegularExpression& known)
{
    // After blanking, a quoted name is its opening quote. A brace counts as part of the name: a driver that
    // reads ODBC's escapes out of the text makes "{fn purge}(" the call "purge(".
    static const QRegularExpression call = pattern(R"(([\w.$@"`\[\]{}]+)\s*\()");
    for (auto calls = call.globalMatch(sql); calls.hasNext();)
        if (!calls.next().captured(1).contains(known))
            return false;
    return true;
}

bool isPlainText(const QString& sql, const QRegularExpression& known)
{
    static const QRegularExpression otherStatement =
        pattern(R"((^|;)\s*+(?!$|;|[(\s]*(select|with|values)\b))");
    static const QRegularExpression doubtful =
        pattern(R"(\b(into|insert|update|delete|merge|create|alter|drop|truncate|grant|revoke|deny|exec|)"
                R"(execute|call|set|backup|restore|dbcc|kill|shutdown|writetext|updatetext|enable|disable|)"
                R"(nextval|next\s+value)\b|/\*|--|#)");
    return !sql.contains(otherStatement) && !sql.contains(doubtful) && callsOnlyKnownFunctions(sql, known);
}

} // namespace

// Dialects disagree on where a quoted text or a comment ends, so none is skipped: a doubtful word counts
// wherever it stands, and so does a comment that could hide a call.
bool isPlainQuery(const QString& script)
{
    static const QRegularExpression known = pattern(QString("^(%1)$").arg(commonWords));
    return isPlainText(removeSQLCommentLines(script), known);
}

bool isPlainSqliteQuery(const QString& script)
{
    static const QRegularExpression known = pattern(QString("^(%1|%2)$").arg(commonWords, sqliteWords));
    return isPlainText(blankQuotesAndComments(script.trimmed(), SqlDialect::Sqlite), known);
}
