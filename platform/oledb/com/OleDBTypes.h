/*
 * Defines the numbers and plain records that consumer and providers exchange. A consumer describes
 * its record with bindings, an accessor made from them is named by a handle, and row data or
 * parameter sets are then laid out at those offsets. Properties travel in sets, each an array with
 * its count and the group it belongs to. None of the records has a destructor, so copying one
 * copies its pointers, and whoever owns the memory must free it explicitly.
 */
#pragma once

// The codes and records of OLE DB that the plug-in uses.

#include "com/Com.h"

// The DB_S_ codes are positive, so `FAILED` is false for them and a caller must compare to notice
// the end of a rowset. The cast makes the DB_E_ codes negative: 0x80040E14 becomes -2147217900.
inline constexpr HRESULT DB_S_ROWLIMITEXCEEDED = 0x00040EC0;
inline constexpr HRESULT DB_S_ENDOFROWSET = 0x00040EC6;
inline constexpr HRESULT DB_S_NORESULT = 0x00040EC9;
inline constexpr HRESULT DB_S_ASYNCHRONOUS = 0x00040ED0;
inline constexpr HRESULT DB_S_ERRORSOCCURRED = 0x00040EDA;
inline constexpr HRESULT DB_E_BADACCESSORHANDLE = HRESULT(0x80040E00);
inline constexpr HRESULT DB_E_BADROWHANDLE = HRESULT(0x80040E04);
inline constexpr HRESULT DB_E_OBJECTOPEN = HRESULT(0x80040E05);
inline constexpr HRESULT DB_E_CANTCONVERTVALUE = HRESULT(0x80040E07);
inline constexpr HRESULT DB_E_BADBINDINFO = HRESULT(0x80040E08);
inline constexpr HRESULT DB_E_NOCOMMAND = HRESULT(0x80040E0C);
inline constexpr HRESULT DB_E_ERRORSINCOMMAND = HRESULT(0x80040E14);
inline constexpr HRESULT DB_E_ERRORSOCCURRED = HRESULT(0x80040E21);
inline constexpr HRESULT DB_E_ROWSNOTRELEASED = HRESULT(0x80040E25);
inline constexpr HRESULT DB_E_INTEGRITYVIOLATION = HRESULT(0x80040E2F);
inline constexpr HRESULT DB_E_NOTABLE = HRESULT(0x80040E37);
inline constexpr HRESULT DB_E_CANCELED = HRESULT(0x80040E4E);
inline constexpr HRESULT DB_E_DATAOVERFLOW = HRESULT(0x80040E57);
inline constexpr HRESULT DB_E_BADINITSTRING = HRESULT(0x80040E73);

/// Whether a call that writes has refused values, and not failed for another reason.
constexpr bool isDataError(HRESULT result)
{
    // This one is a success code, so a caller that tests `FAILED` first would miss the refused
    // values.
    return result == DB_S_ERRORSOCCURRED || result == DB_E_ERRORSOCCURRED ||
           result == DB_E_CANTCONVERTVALUE || result == DB_E_DATAOVERFLOW ||
           result == DB_E_INTEGRITYVIOLATION;
}

/// Dialects, property sets and schema rowsets.
enum GUID {
    DBGUID_DEFAULT,
    DBPROPSET_DBINIT,
    DBPROPSET_ROWSET,
    DBSCHEMA_TABLES,
    DBSCHEMA_COLUMNS,
    DBPROPSET_DATASOURCEINFO
};

using DBLENGTH = std::uint64_t;
using DBORDINAL = std::uint64_t;
using DBCOUNTITEM = std::uint64_t;
using DBROWCOUNT = std::int64_t;
using HROW = std::uintptr_t;
using HACCESSOR = std::uintptr_t;
using HCHAPTER = std::uintptr_t;

inline constexpr HCHAPTER DB_NULL_HCHAPTER = 0;
// Not a count: it must be tested for before row counts are added up, as 0 means that no row was
// affected.
inline constexpr DBROWCOUNT DB_COUNTUNAVAILABLE = -1;

enum DBTYPE : std::uint16_t {
    DBTYPE_EMPTY = 0,
    DBTYPE_I2 = 2,
    DBTYPE_I4 = 3,
    DBTYPE_R4 = 4,
    DBTYPE_R8 = 5,
    DBTYPE_BOOL = 11,
    DBTYPE_I1 = 16,
    DBTYPE_UI2 = 18,
    DBTYPE_UI4 = 19,
    DBTYPE_I8 = 20,
    DBTYPE_GUID = 72,
    DBTYPE_BYTES = 128,
    DBTYPE_STR = 129,
    DBTYPE_WSTR = 130,
    DBTYPE_NUMERIC = 131,
    DBTYPE_DBDATE = 133,
    DBTYPE_DBTIME = 134,
    DBTYPE_DBTIMESTAMP = 135,
};

enum DBSTATUS : std::uint32_t {
    DBSTATUS_S_OK = 0,
    DBSTATUS_E_CANTCONVERTVALUE = 2,
    DBSTATUS_S_ISNULL = 3,
    DBSTATUS_S_TRUNCATED = 4,
    DBSTATUS_E_UNAVAILABLE = 8,
};

enum DBROWSTATUS : std::uint32_t {
    DBROWSTATUS_S_OK = 0,
    DBROWSTATUS_E_FAIL = 19,
};

enum DBKIND { DBKIND_NULL = 0, DBKIND_NAME = 2 };

/// Names a table or a column.
struct DBID {
    DBKIND eKind = DBKIND_NULL;
    const OLECHAR* pwszName = nullptr;
};
inline constexpr DBID DB_NULLID;

// Bits, to be tested with `&`: a column with either of the two, a mask of 0xC, may accept values.
inline constexpr std::uint32_t DBCOLUMNFLAGS_WRITE = 0x4;
inline constexpr std::uint32_t DBCOLUMNFLAGS_WRITEUNKNOWN = 0x8;

struct DBCOLUMNINFO {
    const OLECHAR* pwszName = nullptr; ///< null for the bookmark column, whose ordinal is 0
    DBORDINAL iOrdinal = 0;
    std::uint32_t dwFlags = 0;
    DBLENGTH ulColumnSize = 0; ///< in characters for a text; 0 when there is no limit
    DBTYPE wType = DBTYPE_EMPTY;
    // 255 stands for no precision or scale, because 0 is a genuine scale.
    std::uint8_t bPrecision = 255;
    std::uint8_t bScale = 255;
};

inline constexpr std::uint32_t DBPART_VALUE = 1;
inline constexpr std::uint32_t DBPART_LENGTH = 2;
inline constexpr std::uint32_t DBPART_STATUS = 4;
enum DBMEMOWNER { DBMEMOWNER_CLIENTOWNED };
enum DBPARAMIO { DBPARAMIO_NOTPARAM, DBPARAMIO_INPUT };
enum DBACCESSORFLAGS { DBACCESSOR_ROWDATA = 2, DBACCESSOR_PARAMETERDATA = 4 };

/// Where a column or a parameter lies in the consumer's record. No offset need be aligned.
struct DBBINDING {
    // For a text of up to 10 UTF-16 characters, `cbMaxLen` is (10 + 1) * 2 = 22, while the length
    // reported for a full one is 20. With the length at 0, the status at 8 and the value at 12,
    // the next column may start at 34, where a DBLENGTH is not aligned; such fields are to be
    // copied with memcpy, not read through a cast pointer.
    DBORDINAL iOrdinal = 0;
    std::size_t obValue = 0;
    std::size_t obLength = 0; ///< of a DBLENGTH: bytes, without the terminator
    std::size_t obStatus = 0;
    std::uint32_t dwPart = DBPART_VALUE | DBPART_LENGTH | DBPART_STATUS;
    DBMEMOWNER dwMemOwner = DBMEMOWNER_CLIENTOWNED;
    DBPARAMIO eParamIO = DBPARAMIO_NOTPARAM;
    DBLENGTH cbMaxLen = 0; ///< the room for a text and its terminator
    DBTYPE wType = DBTYPE_WSTR;
    std::uint8_t bPrecision = 0;
    std::uint8_t bScale = 0;
};

/// Parameter sets: records that follow each other, at the row size of their accessor.
struct DBPARAMS {
    // With a row size of 40, the third set starts 80 bytes in; the size itself is known only to
    // the accessor.
    void* pData = nullptr;
    DBCOUNTITEM cParamSets = 0;
    HACCESSOR hAccessor = 0;
};

enum DBPROPID {
    DBPROP_AUTH_PASSWORD = 0x09,
    DBPROP_AUTH_USERID = 0x0C,
    DBPROP_CANHOLDROWS = 0x13,
    DBPROP_DBMSNAME = 0x28,
    DBPROP_INIT_DATASOURCE = 0x3B,
    DBPROP_MAXROWS = 0x49,
    DBPROP_UPDATABILITY = 0x75,
    DBPROP_IRowsetUpdate = 0x86,
    DBPROP_INIT_PROVIDERSTRING = 0xA0,
    DBPROP_IMultipleResults = 0xD9,
};
enum DBPROPOPTIONS { DBPROPOPTIONS_REQUIRED };
using DBPROPFLAGS = std::uint32_t;
inline constexpr DBPROPFLAGS DBPROPFLAGS_WRITE = 0x400;
inline constexpr std::int32_t DBPROPVAL_UP_INSERT = 4;

struct DBPROP {
    DBPROPID dwPropertyID{};
    DBPROPOPTIONS dwOptions = DBPROPOPTIONS_REQUIRED;
    DBID colid = DB_NULLID;
    // A VARIANT does not free its text by itself: the owner calls `VariantClear` once, and not for
    // a copy as well.
    VARIANT vValue = {};
};

struct DBPROPSET {
    // There are no initial values here, so a set declared without braces holds garbage. When sets
    // came from a provider, clear the values first, then free this array, then the block of sets,
    // since each step needs the pointers in the next.
    DBPROP* rgProperties;
    unsigned cProperties;
    GUID guidPropertySet;
};

struct DBPROPIDSET {
    const DBPROPID* rgPropertyIDs;
    unsigned cPropertyIDs;
    GUID guidPropertySet;
};

struct DBPROPINFO {
    DBPROPID dwPropertyID;
    DBPROPFLAGS dwFlags;
};

/// `rgPropertyInfos` is a block of task memory of its own.
struct DBPROPINFOSET {
    DBPROPINFO* rgPropertyInfos;
    unsigned cPropertyInfos;
    GUID guidPropertySet;
};

enum ISOLEVEL {
    // The numbers do not rank strictness: SNAPSHOT is the largest, though SERIALIZABLE is the
    // strictest level of standard SQL.
    ISOLATIONLEVEL_READUNCOMMITTED = 0x100,
    ISOLATIONLEVEL_READCOMMITTED = 0x1000,
    ISOLATIONLEVEL_REPEATABLEREAD = 0x10000,
    ISOLATIONLEVEL_SERIALIZABLE = 0x100000,
    ISOLATIONLEVEL_SNAPSHOT = 0x1000000,
};
enum XACTTC { XACTTC_SYNC = 2 };
enum DBRESULTFLAG { DBRESULTFLAG_DEFAULT };
enum CLSCTX { CLSCTX_INPROC_SERVER = 1 };

struct ERRORINFO {
    HRESULT hrError = S_OK;
};
