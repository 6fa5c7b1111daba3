#pragma once

// Character encodings, through the C library's iconv.

#include <QStringList>

#include <memory>
#include <optional>
#include <string>

/// The encodings that a `TextDecoder` can be opened for: for each its own name, then its aliases.
QList<QStringList> knownEncodings();
/// The encoding of the C library's locale, as its LC_CTYPE has it.
QString localeEncoding();

struct IconvCloser {
    void operator()(void* descriptor) const;
};

/// Converts texts of one encoding to UTF-16, each on its own.
class TextDecoder {
public:
    /// Nothing for an encoding that is not known.
    static std::optional<TextDecoder> open(const QString& encoding);

    /// Valid until the next call. Nothing when a sequence is invalid, or incomplete at the end.
    std::optional<std::u16string_view> decode(std::string_view bytes);
    /// How many bytes the last `decode` read before it stopped: all of them, or those before a bad sequence.
    std::size_t bytesRead() const { return read; }
    /// From now on such sequences are left out.
    void discardInvalid() { discards = true; }

private:
    explicit TextDecoder(void* descriptor) : descriptor(descriptor) {}
    bool convert(char** input, std::size_t* inputLeft);

    std::unique_ptr<void, IconvCloser> descriptor;
    bool discards = false;
    std::u16string units;
    std::size_t used = 0;
    std::size_t read = 0;
};

/// Converts texts to one encoding, each on its own.
class TextEncoder {
public:
    /// Nothing for an encoding that is not known.
    static std::optional<TextEncoder> open(const QString& encoding);

    /// Nothing when the encoding lacks one of the characters.
    std::optional<QByteArray> encode(const QString& text);

private:
    explicit TextEncoder(void* descriptor) : descriptor(descriptor) {}

    std::unique_ptr<void, IconvCloser> descriptor;
};
