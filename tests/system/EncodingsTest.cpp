#include "system/Encodings.h"
#include "support/Assertions.h"

using testing::Contains;

namespace {

QString decoded(TextDecoder& decoder, std::string_view bytes)
{
    const auto units = decoder.decode(bytes);
    return units ? QString::fromStdU16String(std::u16string(*units)) : "(invalid)";
}

TEST(TextDecoder, ConvertsRefusesAndDiscards)
{
    const struct {
        const char* encoding;
        std::string bytes;
        QString strict;
        QString discarding = strict;
    } cases[] = {
        {"latin1", "caf\xE9", "café"},
        {"UTF-8", "😀", "😀"},
        {"UTF-8", "", ""},
        {"ASCII", "\xE9t\xE9s", "(invalid)", "ts"},
        {"UTF-8", "caf\xE9", "(invalid)", "caf"},                       // ends inside a sequence
        {"CP1258", "ba", "ba"},                                         // holds a letter back for its accent
        {"ISO-2022-JP", "a\x1B$B$\"", "aあ"},                           // ends in another shift state
        {"TSCII", std::string(20, '\x82'), QString("ஸ்ரீ").repeated(20)}, // four units a byte
    };
    for (const auto& [encoding, bytes, strict, discarding] : cases) {
        std::optional<TextDecoder> decoder = TextDecoder::open(encoding);
        ASSERT_TRUE(decoder) << encoding;
        EXPECT_EQ(decoded(*decoder, bytes), strict) << encoding;
        decoder->discardInvalid();
        EXPECT_EQ(decoded(*decoder, bytes), discarding) << encoding;
    }
    EXPECT_FALSE(TextDecoder::open("no-such-encoding"));
    EXPECT_FALSE(TextDecoder::open(""));
}

TEST(Encodings, AreListedWithTheirAliasesAndAllOpen)
{
    const QList<QStringList> encodings = knownEncodings();
    EXPECT_THAT(encodings, Contains(Contains("UTF-8")));
    EXPECT_THAT(encodings, Contains(testing::IsSupersetOf({"ISO-8859-1", "LATIN1"})));
    EXPECT_THAT(encodings, Contains(Contains("KOI8-R")));
    for (const QStringList& names : encodings)
        for (const QString& name : names)
            EXPECT_TRUE(TextDecoder::open(name)) << name;
}

} // namespace
