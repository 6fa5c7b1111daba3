#pragma once

// What reading and writing shapefiles share. A `base` is a shapefile's path without the suffix.

#include <QString>

#include <shapefil.h>

#include <array>
#include <memory>

/// For the messages of SpatiaLite's shapefile functions, which take no size.
using SpatialiteMessage = std::array<char, 4096>;

/// Why SpatiaLite, which keeps paths in buffers of 1 KB, must not be given this one; else empty.
QString problemWithPath(const QString& base);

/// Why the texts of a .dbf file cannot have this encoding; else empty.
QString problemWithCharset(const QString& charset);

/// Checks that the .shx file is whole, and that every record of the .shp file holds what it says: SpatiaLite
/// trusts both. Returns what is wrong; `shapes` gets the number of records.
QString problemWithShapes(const QString& base, qint64& shapes);

struct DbfCloser {
    void operator()(DBFHandle file) const { DBFClose(file); }
};
using DbfFile = std::unique_ptr<DBFInfo, DbfCloser>;

/// The file functions for shapelib, without its messages on standard error. They read and write through a
/// buffer of their own: the library seeks before every record, which costs a system call each time
/// through the C library's files. A write that fails makes the next ones fail too, and the file ends short.
SAHooks bufferedHooks();
