/*
 * Answers whether a word is in one of two fixed tables, by binary search. The lexer asks about
 * keywords first and builtins second, so a word in both would count as a keyword. The search needs
 * sorted tables, and the static_assert stops the build when an entry is out of place.
 */
#include "editors/ScriptWords.h"

#include <algorithm>
#include <string_view>

namespace {

// clang-format off
constexpr std::u16string_view keywords[] = {
    u"DirFilter_AllDirs", u"DirFilter_AllEntries", u"DirFilter_CaseSensitive", u"DirFilter_Dirs",
    u"DirFilter_Drives", u"DirFilter_Executable", u"DirFilter_Files", u"DirFilter_Hidden",
    u"DirFilter_Modified", u"DirFilter_NoDot", u"DirFilter_NoDotAndDotDot", u"DirFilter_NoDotDot",
    u"DirFilter_NoSymLinks", u"DirFilter_Readable", u"DirFilter_System", u"DirFilter_Writable",
    u"DirSort_ByExtension", u"DirSort_ByName", u"DirSort_BySize", u"DirSort_ByTime", u"DirSort_DirsFirst",
    u"DirSort_DirsLast", u"DirSort_DoNotSort", u"DirSort_IgnoreCase", u"DirSort_LocaleAware",
    u"DirSort_Reversed", u"ETUnit_day", u"ETUnit_hour", u"ETUnit_minute", u"ETUnit_second", u"ETUnit_week",
    u"Infinity", u"NaN", u"PR_AbortIfFail", u"PR_AbortIfWarning", u"PR_NeverAbort", u"PR_NeverAbortButRetry",
    u"SQLite_ReadOnly", u"SQLite_ReadWrite", u"SQLite_ReadWriteCreate", u"SendMail_NoEncryption",
    u"SendMail_SSL", u"SendMail_StartTLS", u"break", u"case", u"class", u"continue", u"default", u"do",
    u"else", u"eval", u"false", u"for", u"function", u"goto", u"if", u"in", u"instanceof", u"length", u"new",
    u"return", u"switch", u"this", u"throw", u"true", u"typeof", u"undefined", u"var", u"while",
};

// The order is that of UTF-16 code units, not of a dictionary: capitals come before `_`, and `_`
// before small letters. So `SQLite` precedes `SegmentationModel`, and `SendMail` precedes
// `addJob`. A word precedes its own extensions, as `runImmediate` does `runImmediateExtended`.
constexpr std::u16string_view builtins[] = {
    u"Array", u"Date", u"DateTool", u"ETTool", u"KeepBests", u"Math", u"Number", u"Object",
    u"PredictiveModel", u"ProcessRunner", u"QuorvelaGraph", u"RegExp", u"Row", u"SQLite",
    u"SegmentationModel", u"SendMail", u"addJob", u"addQuorvelaJob", u"appendFile", u"atob64", u"b64toa",
    u"col", u"commandLineToArray", u"dateAdd", u"dateDiffInDay", u"dateDiffInMonth", u"dateDiffInYear",
    u"dirList", u"dropAllColumns", u"dropColumn", u"exit", u"fileBinaryLoad", u"fileCopy", u"fileDelete",
    u"fileExist", u"fileLoad", u"fileMove", u"fileSave", u"fileSize", u"getCurrentRow", u"getNextRow",
    u"isNull", u"keepAllColumns", u"keepColumn", u"listJobs", u"mkDir", u"nColumn", u"nDaysInMonth",
    u"nPinIn", u"nPinOut", u"print", u"rowDeepCopy", u"rowGetColumnName", u"rowGetDateFormat",
    u"rowGetIndexOfColumn", u"rowGetMetaType", u"rowGetSortColumnIdx", u"rowGetSortType", u"rowSetAllColumns",
    u"rowSetColumnName", u"rowSetDateFormat", u"rowSetMetaType", u"rowWriteConstant", u"rowWriteNull", u"run",
    u"runDetached", u"runImmediate", u"runImmediateExtended", u"runQuorvela", u"setColumn",
    u"setOutputRowSize", u"setWarningFlag", u"trim", u"userAskedAbort", u"write", u"writeEOL",
};
// clang-format on

static_assert(std::ranges::is_sorted(keywords) && std::ranges::is_sorted(builtins));

} // namespace

bool isScriptKeyword(QStringView word)
{
    // The view points into the caller's text with an explicit length, so a word in the middle of a
    // line needs neither a copy nor a terminating zero.
    return std::ranges::binary_search(keywords, std::u16string_view(word.utf16(), word.size()));
}

bool isScriptBuiltin(QStringView word)
{
    // The whole word must match, case included: `isNull` is found, while `isnull` and `isNullable`
    // are not.
    return std::ranges::binary_search(builtins, std::u16string_view(word.utf16(), word.size()));
}
