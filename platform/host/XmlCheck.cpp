/*
 * Finds what XML forbids in a document that pugixml has already accepted, and resolves references.
 * `xmlProblem` first walks the tree, where `checkNode` picks the check by the type of node, and
 * then looks at the raw text before and after the root. The first problem found ends the search;
 * it is a byte offset in the UTF-8 text and a reason. The offsets come from pointers into the
 * parser's buffer. `referenced` serves the check here as well as the reading of values, so that
 * both take a reference the same way.
 */
#include "host/XmlCheck.h"

#include "host/XmlText.h"

#include <pugixml.hpp>

#include <cstring>
#include <string_view>
#include <unordered_set>

namespace {

using Problem = std::optional<std::pair<int, QString>>;

/// The character that starts at `text`, which is good UTF-8, and its length.
char32_t decode(const char* text, int& length)
{
    const auto lead = uchar(*text);
    // The lead byte tells the length, and the mask leaves its payload: for C3 A9 the length is 2,
    // C3 & 1F is 3, and 3 << 6 | 29 (hexadecimal) gives U+00E9.
    length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    char32_t c = length == 1 ? lead : lead & (0x7F >> length);
    for (int i = 1; i < length; ++i)
        c = c << 6 | (uchar(text[i]) & 0x3F);
    return c;
}

// The gaps matter: U+00D7, U+00F7 and U+037E lie between allowed ranges and are refused.
bool isNameStart(char32_t c)
{
    return c == ':' || c == '_' || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
           (c >= 0xC0 && c <= 0xD6) || (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0x2FF) ||
           (c >= 0x370 && c <= 0x37D) || (c >= 0x37F && c <= 0x1FFF) || (c >= 0x200C && c <= 0x200D) ||
           (c >= 0x2070 && c <= 0x218F) || (c >= 0x2C00 && c <= 0x2FEF) || (c >= 0x3001 && c <= 0xD7FF) ||
           (c >= 0xF900 && c <= 0xFDCF) || (c >= 0xFDF0 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0xEFFFF);
}

bool isNameCharacter(char32_t c)
{
    return isNameStart(c) || c == '-' || c == '.' || (c >= '0' && c <= '9') || c == 0xB7 ||
           (c >= 0x300 && c <= 0x36F) || (c >= 0x203F && c <= 0x2040);
}

/// The length of the name at the start of `text`, 0 when none starts there.
int nameLength(const char* text, int available)
{
    int length = 0;
    // `decode` sets `each`, in bytes, and the loop adds it only when the character belongs to the
    // name: 'lt;b' gives 2, and '1a' gives 0, since a digit may follow but not begin.
    for (int each = 0; length < available; length += each)
        if (const char32_t c = decode(text + length, each); !(length ? isNameCharacter(c) : isNameStart(c)))
            break;
    return length;
}

// A carriage return is not expected, as line ends are line feeds by now.
bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n';
}

/// Where a character of the node's text stands in the document.
int offsetOf(const pugi::xml_node& node, const char* at)
{
    // `offset_debug` is the place of the name for these types and of the value for the others, so
    // the distance is measured from the same string. It holds because the parser runs without
    // `parse_escapes` and `parse_eol`, which would shift the text behind a replacement.
    const bool named = node.type() == pugi::node_element || node.type() == pugi::node_pi ||
                       node.type() == pugi::node_declaration;
    return node.offset_debug() + (at - (named ? node.name() : node.value()));
}

Problem checkName(const pugi::xml_node& node, const char* name, const char* what)
{
    // The whole name must be used up: with an 'a' followed by U+00D7, the match stops after 1 byte
    // of 3.
    const auto length = int(std::strlen(name));
    if (nameLength(name, length) == length)
        return {};
    return std::pair(offsetOf(node, name), QString("'%1' is no name that XML allows for %2").arg(name, what));
}

/// References, and in an attribute's value a '<', or "]]>" in a text.
Problem checkText(const pugi::xml_node& node, const char* text, bool isValue)
{
    const auto length = int(std::strlen(text));
    for (int i = 0; i < length; ++i) {
        const char c = text[i];
        // Only a value is tested for this: in a text, the parser would have taken the '<' for the
        // start of a tag.
        if (c == '<' && isValue)
            return std::pair(offsetOf(node, text + i),
                             QString("a '<' in the value of an attribute: write it as &lt;"));
        if (c == ']' && !isValue && std::string_view(text + i, length - i).starts_with("]]>"))
            return std::pair(offsetOf(node, text + i), QString("']]>' in a text: write its '>' as &gt;"));
        if (c != '&')
            continue;
        int taken = 0;
        QString problem;
        if (!referenced(text + i + 1, length - i - 1, taken, &problem))
            return std::pair(offsetOf(node, text + i), problem);
        // For &amp; `taken` is 4, which puts i on the ';', and the loop steps past it. The
        // character it stands for is not examined as markup.
        i += taken;
    }
    return {};
}

Problem checkElement(const pugi::xml_node& element)
{
    if (Problem problem = checkName(element, element.name(), "an element"))
        return problem;
    std::unordered_set<std::string_view> names;
    for (const pugi::xml_attribute& attribute : element.attributes()) {
        const int at = offsetOf(element, attribute.name());
        if (Problem problem = checkName(element, attribute.name(), "an attribute"))
            return problem;
        // The parser lets a repeated name pass, and a lookup by name would see only the first.
        if (!names.insert(attribute.name()).second)
            return std::pair(
                at, QString("<%1> has the attribute '%2' twice").arg(element.name(), attribute.name()));
        if (Problem problem = checkText(element, attribute.value(), true))
            return problem;
    }
    return {};
}

Problem checkNode(const pugi::xml_node& node)
{
    switch (node.type()) {
    case pugi::node_element:
        return checkElement(node);
    case pugi::node_pcdata:
        return checkText(node, node.value(), false);
    case pugi::node_comment:
        // A '-' at the end would make '--->' of the closing, which XML forbids as well.
        if (const std::string_view text = node.value(); text.find("--") != text.npos || text.ends_with('-'))
            return std::pair(offsetOf(node, node.value()), QString("a comment cannot hold '--'"));
        return {};
    case pugi::node_pi:
        if (qstricmp(node.name(), "xml") == 0)
            return std::pair(offsetOf(node, node.name()) - 2,
                             QString("an XML declaration belongs at the very start of the file"));
        return checkName(node, node.name(), "a processing instruction");
    case pugi::node_declaration:
        // The name is at 2 only when its '<?' opens the text; even one blank before it is too
        // much.
        if (offsetOf(node, node.name()) != 2)
            return std::pair(offsetOf(node, node.name()) - 2,
                             QString("an XML declaration belongs at the very start of the file"));
        return {};
    // A CDATA section ends up here: an '&' in it begins no reference.
    default:
        return {};
    }
}

/// The next node in the order in which they stand, or null.
pugi::xml_node following(const pugi::xml_node& node)
{
    // Children come first, then the next sibling, then that of the nearest ancestor that has one.
    // The climb ends above the document node. As nothing recurses, deep nesting costs no stack.
    if (node.first_child())
        return node.first_child();
    for (pugi::xml_node up = node; up; up = up.parent())
        if (up.next_sibling())
            return up.next_sibling();
    return {};
}

// `closing` is the length of what ends the node but is not in its value: 3 for '-->' and ']]>', 0
// for plain text.
int endOfText(const pugi::xml_node& node, int closing)
{
    return offsetOf(node, node.value()) + int(std::strlen(node.value())) + closing;
}

/// Just after the next `what` from `from` on; the end of the text when there is none.
int after(const QByteArray& utf8, const char* what, int from)
{
    const int at = utf8.indexOf(what, from);
    return at < 0 ? utf8.size() : at + int(std::strlen(what));
}

/// Where the node's text ends in the document.
int endOf(pugi::xml_node node, const QByteArray& utf8)
{
    // Down the last children; each element then ends at the next '>', that of its end tag.
    int openElements = 0;
    // Each step down leaves one end tag to pass later. This needs comments and processing
    // instructions in the tree: a '>' in a comment after the last element would otherwise be taken
    // for that of an end tag.
    for (; node.type() == pugi::node_element && node.last_child(); node = node.last_child())
        ++openElements;
    int end = 0;
    switch (node.type()) {
    case pugi::node_pcdata:
        end = endOfText(node, 0);
        break;
    case pugi::node_cdata:
    case pugi::node_comment:
        end = endOfText(node, 3);
        break;
    case pugi::node_element: {
        const pugi::xml_attribute last = node.last_attribute();
        // The search for '>' starts behind the last value and its closing quote, as a value may
        // itself hold a '>'.
        end = last ? offsetOf(node, last.value()) + int(std::strlen(last.value())) + 1
                   : offsetOf(node, node.name()) + int(std::strlen(node.name()));
        end = after(utf8, ">", end);
        // A tag that closes with '/>' has no end tag; any other childless element still has its
        // own to come.
        if (end < 2 || utf8[end - 2] != '/')
            ++openElements;
        break;
    }
    default: // a processing instruction
        end = after(utf8, "?>", offsetOf(node, node.name()));
    }
    // With an element a around a self-closed b, 11 bytes in all, the tag of b ends at 7, and the
    // one open element brings the end to 11. Blanks before an end tag are simply run over.
    for (; openElements > 0; --openElements)
        end = after(utf8, ">", end);
    return end;
}

/// The first place from `at` on that is not a blank, a comment, a processing instruction or, where
/// `doctype` allows it, a document type.
int afterMisc(const QByteArray& utf8, int at, bool doctype)
{
    const int size = utf8.size();
    while (at < size) {
        const std::string_view rest(utf8.constData() + at, size - at);
        // Stays -1 when nothing at this place may be skipped, which ends the loop.
        int end = -1;
        if (isSpace(rest[0]))
            end = at + 1;
        else if (rest.starts_with("<!--"))
            end = after(utf8, "-->", at + 4);
        else if (rest.starts_with("<?"))
            end = after(utf8, "?>", at + 2);
        else if (doctype && rest.starts_with("<!DOCTYPE")) {
            // Its internal subset, in brackets, may hold quoted texts and '>'.
            char quote = 0;
            int depth = 0;
            for (int i = at + 9; i < size && end < 0; ++i) {
                const char c = utf8[i];
                if (quote)
                    quote = c == quote ? 0 : quote;
                else if (c == '"' || c == '\'')
                    quote = c;
                else
                    depth += c == '[' ? 1 : c == ']' ? -1 : 0;
                // Declarations inside the brackets stand at depth 1, so their '>' does not end the
                // document type.
                if (!quote && depth == 0 && c == '>')
                    end = i + 1;
            }
            // Only one is allowed, so the loop stops at a second and the caller reports it.
            doctype = false;
        }
        if (end <= at)
            return at;
        at = end;
    }
    return at;
}

} // namespace

std::optional<QString> referenced(const char* name, int available, int& length, QString* problem)
{
    // Becomes -1 without a ';', which no name length equals, so the test of `nameEnd` refuses it.
    const int semicolon = std::string_view(name, available).find(';');
    // For an '&' that ends the text `available` is 0, and this reads the closing NUL, which must
    // be there.
    if (name[0] == '#') {
        // Only a small 'x' marks hexadecimal; after a capital one no digit is found and the
        // reference is refused.
        const bool isHex = available > 1 && name[1] == 'x';
        const int digitsAt = isHex ? 2 : 1;
        char32_t code = 0;
        int i = digitsAt;
        for (; i < available; ++i) {
            const char c = name[i];
            const int digit = c >= '0' && c <= '9'            ? c - '0'
                              : isHex && c >= 'a' && c <= 'f' ? c - 'a' + 10
                              : isHex && c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                              : -1;
            if (digit < 0)
                break;
            // The cap, one past the last code point, keeps a long number from wrapping round:
            // 4294967361 would otherwise become 65 and pass for 'A'. The cap times 16 still fits
            // in 32 bits.
            code = std::min<char32_t>(code * (isHex ? 16 : 10) + char32_t(digit), 0x110000);
        }
        if (i == digitsAt || i == available || name[i] != ';') {
            *problem = "a '&#' that begins no character reference, such as &#10; or &#xA;";
            return {};
        }
        // Set before the character is judged, as the message quotes that much. So `length` can be
        // changed on failure too, and counts only when a text is returned.
        length = i + 1;
        if (!isXmlCharacter(code)) {
            *problem = QString("'&%1' stands for U+%2, which XML cannot hold")
                           .arg(QString::fromUtf8(name, int(length)))
                           .arg(uint(code), 4, 16, QChar('0'));
            return {};
        }
        // fromUcs4 would take a leading U+FEFF for a byte order mark.
        if (!QChar::requiresSurrogates(code))
            return QString(QChar(char16_t(code)));
        // U+1F600, for example, becomes D83D and DE00.
        const QChar pair[] = {QChar(QChar::highSurrogate(code)), QChar(QChar::lowSurrogate(code))};
        return QString(pair, 2);
    }
    static constexpr std::pair<std::string_view, char> entities[] = {
        {"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"apos", '\''}, {"quot", '"'}};
    const int nameEnd = nameLength(name, available);
    // The name must reach right up to the ';': in 'lt b;' it is 2 long, but the ';' is at 4. Past
    // this test `semicolon` is above 0 and can serve as a length.
    if (nameEnd == 0 || nameEnd != semicolon) {
        *problem = "a '&' that begins no reference: write it as &amp;";
        return {};
    }
    length = semicolon + 1;
    for (const auto& [entity, character] : entities)
        if (std::string_view(name, semicolon) == entity)
            return QString(QChar(character));
    *problem =
        QString("'&%1;' is no entity of XML, which has &amp; &lt; &gt; &apos; and &quot;: a '&' of the "
                "text is written &amp;")
            .arg(QString::fromUtf8(name, int(semicolon)));
    return {};
}

std::optional<std::pair<int, QString>> xmlProblem(const pugi::xml_document& document, const QByteArray& utf8)
{
    for (pugi::xml_node node = document.first_child(); node; node = following(node))
        if (Problem problem = checkNode(node))
            return problem;
    const pugi::xml_node root = document.document_element();
    const QString rootName = QString::fromUtf8(root.name());
    // The parser drops text outside the root, so it is looked for in the raw bytes. The skipping
    // has to stop exactly at the root's '<', one before its name.
    if (const int at = afterMisc(utf8, 0, true); at != offsetOf(root, root.name()) - 1)
        return std::pair(at, QString("there is more than comments before <%1>").arg(rootName));
    // This also finds a second root: after a self-closed a of 4 bytes, a b that follows at once is
    // reported at 4.
    if (const int at = afterMisc(utf8, endOf(root, utf8), false); at < utf8.size())
        return std::pair(at, QString("there is more than comments after the end of <%1>").arg(rootName));
    return {};
}
