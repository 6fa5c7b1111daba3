#pragma once

#include <QString>

enum class Download { Verified, NotStarted, Failed, WrongDigest };

/// Has curl fetch `url` into that file, within ten minutes, and compares the file's SHA-256 digest with
/// `sha256`, in hexadecimal. No file matches an empty one. Whatever arrived stays in place.
[[nodiscard]] Download downloadAndVerify(const QString& url, const QString& sha256, const QString& file);

/// Has unzip unpack `archive` into `directory`, over the files there, within a minute. A relative name
/// starts from that directory. False when it did not unpack everything.
bool unpackArchive(const QString& archive, const QString& directory);
