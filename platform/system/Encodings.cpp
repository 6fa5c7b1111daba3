#include "system/Encodings.h"

#include <QDir>
#include <QMap>
#include <QSet>

#include <iconv.h>
#include <langinfo.h>

#include <algorithm>
#include <bit>
#include <cerrno>

namespace {

/// Those that are part of the C library itself, and so stand in none of its module lists.
const QList<QStringList> builtInEncodings = {
    {"UTF-8", "UTF8"},
    {"ASCII", "US-ASCII", "ANSI_X3.4-1968", "ANSI_X3.4-1986", "ISO646-US", "ISO-IR-6", "US", "CP367",
     "IBM367", "CSASCII"},
    {"UCS-2", "UCS2"},
    {"UCS-2BE", "UNICODEBIG"},
    {"UCS-2LE", "UNICODELITTLE"},
    {"UCS-4", "UCS4", "UCS-4BE", "ISO-10646", "CSUCS4"},
    {"UCS-4LE"},
};

/// The lines, as words, of the files that list the C library's conversion modules.
QList<QStringList> moduleListLines()
{
    QStringList paths = {GCONV_DIRECTORY "/gconv-modules"};
    for (const QFileInfo& file : QDir(GCONV_DIRECTORY "/gconv-modules.d").entryInfoList({"*.conf"}))
        paths.append(file.filePath());

    QList<QStringList> lines;
    for (const QString& path : paths)
        if (QFile file(path); file.open(QIODevice::ReadOnly))
            while (!file.atEnd())
                lines.append(QString(file.readLine()).remove("//").simplified().split(' '));
    return lines;
}

constexpr const char* nativeUtf16 = std::endian::native == std::endian::little ? "UTF-16LE" : "UTF-16BE";

/// Null for an encoding that is not known.
void* openConverter(const QString& to, const QString& from)
{
    // To iconv the empty name means the locale's encoding.
    if (to.isEmpty() || from.isEmpty())
        return nullptr;
    const iconv_t descriptor = iconv_open(to.toLatin1(), from.toLatin1());
    return descriptor == reinterpret_cast<iconv_t>(-1) ? nullptr : descriptor;
}

} // namespace

QList<QStringList> knownEncodings()
{
    QSet<QString> readable;
    QMap<QString, QStringList> aliases;
    for (const QStringList& words : moduleListLines()) {
        if (words.size() >= 3 && words[0] == "alias")
            aliases[words[2]].append(words[1]);
        else if (words.size() >= 3 && words[0] == "module" && words[2] == "INTERNAL")
            readable.insert(words[1]);
    }
    QList<QStringList> encodings = builtInEncodings;
    for (const QString& name : readable)
        encodings.append(QStringList(name) + aliases.value(name));
    std::sort(encodings.begin(), encodings.end());
    return encodings;
}

QString localeEncoding()
{
    return QString::fromLatin1(nl_langinfo(CODESET));
}

std::optional<TextDecoder> TextDecoder::open(const QString& encoding)
{
    void* descriptor = openConverter(nativeUtf16, encoding);
    return descriptor ? std::optional(TextDecoder(descriptor)) : std::nullopt;
}

void IconvCloser::operator()(void* descriptor) const
{
    iconv_close(descriptor);
}

std::optional<std::u16string_view> TextDecoder::decode(std::string_view bytes)
{
    used = 0;
    units.resize(std::max(units.size(), bytes.size() + 8));
    char* input = const_cast<char*>(bytes.data());
    std::size_t left = bytes.size();
    bool isValid = convert(&input, &left);
    read = bytes.size() - left;
    while (!isValid && discards && left > 1)
        isValid = convert(&++input, &--left);
    // Hands over a letter that waited for a possible accent, and returns to the initial shift state.
    convert(nullptr, nullptr);
    if (!isValid && !discards)
        return std::nullopt;
    return std::u16string_view(units.data(), used);
}

/// Appends to `units`. Returns false when it stops at a bad sequence.
bool TextDecoder::convert(char** input, std::size_t* inputLeft)
{
    for (;; units.resize(2 * units.size())) {
        auto* output = reinterpret_cast<char*>(units.data() + used);
        std::size_t room = 2 * (units.size() - used);
        const bool isDone = iconv(descriptor.get(), input, inputLeft, &output, &room) != std::size_t(-1);
        used = units.size() - room / 2;
        if (isDone || errno != E2BIG)
            return isDone;
    }
}

std::optional<TextEncoder> TextEncoder::open(const QString& encoding)
{
    void* descriptor = openConverter(encoding, nativeUtf16);
    return descriptor ? std::optional(TextEncoder(descriptor)) : std::nullopt;
}

std::optional<QByteArray> TextEncoder::encode(const QString& text)
{
    // Room for a change of the shift state at every character.
    QByteArray bytes(8 * text.size() + 16, Qt::Uninitialized);
    auto* input = reinterpret_cast<char*>(const_cast<QChar*>(text.constData()));
    char* output = bytes.data();
    std::size_t left = 2 * std::size_t(text.size());
    std::size_t room = bytes.size();
    const bool isDone = iconv(descriptor.get(), &input, &left, &output, &room) != std::size_t(-1);
    iconv(descriptor.get(), nullptr, nullptr, &output, &room);
    bytes.chop(int(room));
    return isDone ? std::optional(bytes) : std::nullopt;
}
