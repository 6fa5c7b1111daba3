/*
 * Checks that three parsers turn decimal texts into the nearest double, bit for bit. Thin wrappers
 * give the parsers one signature, so that one loop can run each of them over the same texts, and
 * the failures are gathered first and then reported in a single expectation per parser.
 */
#include "common/NumberParsers.h"

#include "support/Assertions.h"
#include "support/DecimalTexts.h"

#include <bit>

namespace {

using Parser = double (*)(const std::u16string& text, bool* ok);

double strict(const std::u16string& text, bool* ok)
{
    return parseDoubleUtf16(text.data(), ok, int(text.size()));
}

double field(const std::u16string& text, bool* ok)
{
    return parseDoubleUtf16Field(text.data(), ok, int(text.size()));
}

double terminated(const std::u16string& text, bool* ok)
{
    return parseDoubleUtf16Z(text.c_str(), ok);
}

/// The texts that a parser does not turn into the nearest double, with what it gave.
QStringList misread(Parser parse, const std::vector<std::string>& texts)
{
    QStringList wrong;
    for (const std::string& text : texts) {
        bool ok = false;
        // Widens the text char by char, which gives the right UTF-16 only for ASCII.
        const double value = parse(std::u16string(text.begin(), text.end()), &ok);
        // A result with ok false counts as misread even if its value is right.
        if (!ok || std::bit_cast<quint64>(value) != std::bit_cast<quint64>(nearestDouble(text)))
            wrong.append(QString::fromStdString(text.substr(0, 80)) + " gave " +
                         QString::number(value, 'g', 17) + (ok ? "" : " (not ok)"));
    }
    return wrong;
}

void expectNearest(const std::vector<std::string>& texts)
{
    const std::pair<const char*, Parser> parsers[] = {
        {"parseDoubleUtf16", strict}, {"parseDoubleUtf16Field", field}, {"parseDoubleUtf16Z", terminated}};
    for (const auto& [name, parse] : parsers) {
        const QStringList wrong = misread(parse, texts);
        // The message gives the number of texts and at most ten failures, which keeps it readable
        // for the 448000 generated texts.
        EXPECT_EQ(wrong.size(), 0) << name << " of " << texts.size() << " texts, such as\n"
                                   << wrong.mid(0, 10).join('\n');
    }
}

} // namespace

TEST(NumberRounding, HardCasesGiveTheNearestDouble)
{
    expectNearest(hardDecimalTexts());
}

TEST(NumberRounding, GeneratedTextsGiveTheNearestDouble)
{
    expectNearest(generatedDecimalTexts(14 * 32000));
}
