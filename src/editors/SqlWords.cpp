/*
 * Supplies the default word lists for four SQL styles. The highlighter passes each list as the
 * fallback of a settings lookup, so it counts only where the user has none stored. The entries are
 * expressions rather than plain text, and go through SqlRules::addWord, which ignores case.
 * Neither the order within a list nor a repeated entry affects the colours. A word may stand in
 * several lists: the style that comes later in SqlStyle wins.
 */
#include "editors/SqlWords.h"

// clang-format off

QStringList sqlKeywordWords()
{
    // Some of these words show in another colour because a higher style lists them too: `in` and
    // `null` as Operator, `spatial` as DataType, `if` and `replace` as Function. An underscore
    // belongs to the word, so `day_hour` is looked up whole and needs its own entry beside `day`.
    return {
        "accessible", "add", "all", "alter", "analyze", "as", "asc", "asensitive", "before", "both", "by",
        "call", "cascade", "case", "change", "check", "collate", "column", "condition", "constraint",
        "continue", "convert", "create", "cross", "current_date", "current_time", "current_timestamp",
        "current_user", "cursor", "database", "databases", "day_hour", "day_microsecond", "day_minute",
        "day_second", "declare", "default", "delayed", "delete", "desc", "describe", "deterministic",
        "distinct", "distinctrow", "drop", "dual", "each", "else", "elseif", "enclosed", "escaped", "exists",
        "exit", "explain", "false", "fetch", "for", "force", "foreign", "from", "fulltext", "grant", "group",
        "having", "high_priority", "hour_microsecond", "hour_minute", "hour_second", "if", "ignore", "in",
        "index", "infile", "inner", "inout", "insensitive", "insert", "interval", "into", "iterate", "join",
        "key", "keys", "kill", "leading", "leave", "left", "limit", "linear", "lines", "load", "localtime",
        "localtimestamp", "lock", "loop", "low_priority", "master_ssl_verify_server_cert", "match",
        "minute_microsecond", "minute_second", "mod", "modifies", "natural", "no_write_to_binlog", "null",
        "on", "optimize", "option", "optionally", "order", "out", "outer", "outfile", "precision", "primary",
        "procedure", "purge", "range", "read", "reads", "read_only", "read_write", "references", "release",
        "rename", "repeat", "replace", "require", "restrict", "return", "revoke", "right", "schema",
        "schemas", "second_microsecond", "select", "sensitive", "separator", "set", "show", "spatial",
        "specific", "sql", "sqlexception", "sqlstate", "sqlwarning", "sql_big_result", "sql_calc_found_rows",
        "sql_small_result", "ssl", "starting", "straight_join", "table", "terminated", "then", "to",
        "trailing", "trigger", "true", "undo", "union", "unique", "unlock", "unsigned", "update", "usage",
        "use", "using", "utc_date", "utc_time", "utc_timestamp", "values", "when", "where", "while", "with",
        "write", "x509", "year_month", "zerofill", "begin", "end", "open", "close", "loop", "delimiter",
        "data", "handler", "until", "returns", "function", "view", "contains",
    };
}

QStringList sqlOperatorWords()
{
    // Symbols with a meaning in expressions need the backslash: `\\+` reaches the rules as the
    // phrase `+`, while a bare `+` would be run as an expression. Longer symbols need entries of
    // their own. In `a<=>b` only `<=>` has a word boundary at both ends; `<=` ends between two
    // symbols and does not match. The phrase `is null` covers the blank as well, but only a single
    // one.
    return {
        "and", "&&", "between", "binary", "&", "\\|", "\\^", "/", "div", "<=>", "=", ">=", ">", "is null",
        "null", "is", "<<", "<=", "<", "like", "-", "%", "\\!=", "<>", "in", "rlike", "regexp", "not", "\\!",
        "\\|\\|", "or", "\\+", ">>", "sounds", "\\~", "\\*", "-", "xor",
    };
}

QStringList sqlDataTypeWords()
{
    // Only whole words match, so `int` colours neither `int4` nor `integer`, and each spelling is
    // listed. In `varchar(20)` the bracket ends the word: `varchar` becomes DataType, `20` Number,
    // and the brackets stay Plain. `binary` is also an operator, but shows as DataType. `char`,
    // `date`, `time` and `timestamp` are also functions, and show as those.
    return {
        "bigint", "binary", "blob", "bool", "boolean", "char", "character", "dec", "decimal", "double",
        "float", "float4", "float8", "int", "int1", "int2", "int3", "int4", "int8", "integer", "long",
        "longblob", "longtext", "mediumblob", "mediumint", "mediumtext", "middleint", "numeric", "real",
        "smallint", "spatial", "tinyblob", "tinyint", "tinytext", "varbinary", "varchar", "varcharacter",
        "varying", "bit", "date", "datetime", "enum", "text", "time", "timestamp",
    };
}

QStringList sqlFunctionWords()
{
    // Function is the highest of the four listed styles, so a name here takes its colour from the
    // other lists. The word alone decides, whether or not a bracket follows. `procedure analyse`
    // contains a blank and so becomes a phrase: there `procedure` turns from Keyword into
    // Function, while on its own it stays a Keyword. Since words are looked up whole,
    // `substring_index` and `substring` could stand in either order.
    return {
        "abs", "acos", "adddate", "addtime", "aes_decrypt", "aes_encrypt", "ascii", "asin", "atan2", "atan",
        "avg", "benchmark", "bin", "bit_and", "bit_count", "bit_length", "bit_or", "bit_xor", "cast",
        "ceiling", "ceil", "char_length", "char", "character_length", "charset", "coalesce", "coercibility",
        "collation", "compress", "concat_ws", "concat", "connection_id", "conv", "convert_tz", "cos", "cot",
        "count", "crc32", "curdate", "current_date", "current_time", "current_timestamp", "current_user",
        "curtime", "database", "date_add", "date_format", "date_sub", "date", "datediff", "day", "dayname",
        "dayofmonth", "dayofweek", "dayofyear", "decode", "default", "degrees", "des_decrypt", "des_encrypt",
        "elt", "encode", "encrypt", "exp", "export_set", "extract", "field", "find_in_set", "floor", "format",
        "found_rows", "from_days", "from_unixtime", "get_format", "get_lock", "greatest", "group_concat",
        "hex", "hour", "if", "ifnull", "inet_aton", "inet_ntoa", "instr", "interval", "is_free_lock",
        "is_used_lock", "isnull", "last_day", "last_insert_id", "lcase", "least", "left", "length", "ln",
        "load_file", "localtime", "localtimestamp", "locate", "log10", "log2", "log", "lower", "lpad",
        "ltrim", "make_set", "makedate", "maketime", "master_pos_wait", "max", "md5", "microsecond", "mid",
        "min", "minute", "mod", "month", "monthname", "name_const", "now", "nullif", "oct", "octet_length",
        "old_password", "ord", "password", "period_add", "period_diff", "pi", "position", "pow", "power",
        "procedure analyse", "quarter", "quote", "radians", "rand", "release_lock", "repeat", "replace",
        "reverse", "right", "round", "row_count", "rpad", "rtrim", "schema", "sec_to_time", "second",
        "session_user", "sha1", "sha", "sign", "sin", "sleep", "soundex", "space", "sqrt", "std", "stddev",
        "stddev_pop", "stddev_samp", "str_to_date", "strcmp", "subdate", "substring_index", "substring",
        "substr", "subtime", "sum", "sysdate", "system_user", "tan", "time_format", "time_to_sec", "time",
        "timediff", "timestamp", "timestampadd", "timestampdiff", "to_days", "trim", "truncate", "ucase",
        "uncompress", "uncompressed_length", "unhex", "unix_timestamp", "upper", "user", "utc_date",
        "utc_time", "utc_timestamp", "uuid", "values", "var_pop", "var_samp", "variance", "week", "weekday",
        "weekofyear", "year", "yearweek",
    };
}
