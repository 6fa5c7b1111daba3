/*
 * Turns XML text into `XMLNode` handles, reads typed values from them, and escapes texts for
 * writing. `parseString` has the text brought to UTF-8, lets pugixml build a tree of it and hands
 * out the root only when neither the parser nor `xmlProblem` objects and the root's name fits. The
 * handles share one `Document`, which holds the text, the tree, the first complaint and the set of
 * parts that were asked for. Lookups add to that set and the `unread...` methods report what is
 * not in it, so these make sense only once the reading is over.
 */
#include "host/XMLNode.h"

#include "host/XmlCheck.h"
#include "host/XmlText.h"

#include <QFile>
#include <QHash>
#include <QTextStream>

#include <pugixml.hpp>

#include <cmath>
#include <cstring>
#include <functional>
#include <mutex>
#include <unordered_set>

namespace {

// References are resolved here, not by the parser, which would lose a NUL or half a surrogate pair. Line
// ends are made line feeds before, and comments and processing instructions are kept for the check of what
// XML refuses.
constexpr unsigned parseOptions = (pugi::parse_default | pugi::parse_ws_pcdata_single |
                                   pugi::parse_declaration | pugi::parse_pi | pugi::parse_comments) &
                                  ~(pugi::parse_escapes | pugi::parse_eol);

/// The text with its references resolved, which the check of the document has found good.
QString unescaped(const char* utf8)
{
    const char* reference = std::strchr(utf8, '&');
    if (!reference)
        return QString::fromUtf8(utf8);
    QString result("");
    const auto length = int(std::strlen(utf8));
    // For a&lt;b the first round copies 'a' and resolves 'lt;' with `taken` 3, so i becomes 1 + 1
    // + 3 = 5; the second finds no '&', copies 'b' and ends.
    for (int i = 0; i < length;) {
        const char* next = std::strchr(utf8 + i, '&');
        const int stop = next ? next - utf8 : length;
        result += QString::fromUtf8(utf8 + i, int(stop - i));
        if (!next)
            break;
        int taken = 0;
        QString problem;
        const std::optional<QString> text = referenced(next + 1, length - stop - 1, taken, &problem);
        result += text.value_or("&");
        i = stop + 1 + (text ? taken : 0);
    }
    return result;
}

/// What a pugixml failure means, with a hint where a character of a text is the likely cause.
QString parseProblem(const pugi::xml_parse_result& result)
{
    const QString hint = ": a '<' of a text is written &lt;, or the text goes inside <![CDATA[ and ]]>";
    switch (result.status) {
    case pugi::status_unrecognized_tag:
        return "a '<' that begins no tag" + hint;
    // A text such as a<b> opens an element b, and the parser fails only at the end tag of the
    // element around it, so these failures get the hint too.
    case pugi::status_bad_start_element:
    case pugi::status_bad_end_element:
    case pugi::status_end_element_mismatch:
        return QString(result.description()) + hint;
    default:
        return result.description();
    }
}

/// Whether the unit would be changed or refused by a parser, or cannot be written as UTF-8.
bool needsReference(const QString& text, int i)
{
    const QChar c = text[i];
    // A whole pair, such as D83D DE00 for U+1F600, passes as it stands, since each unit finds its
    // partner. Half a pair has no UTF-8 form and is written as its number.
    if (c.isHighSurrogate())
        return i + 1 == text.size() || !text[i + 1].isLowSurrogate();
    if (c.isLowSurrogate())
        return i == 0 || !text[i - 1].isHighSurrogate();
    // Written plainly, a tab or line feed in an attribute would come back as a space, and a
    // carriage return as a line feed.
    return c < ' ' || c == QChar::ByteOrderMark || c.unicode() >= 0xFFFE;
}

template<class T>
T checked(const XMLValue& value, bool ok, T result, T byDefault, const char* expected)
{
    // An attribute that is there but empty is not null, so an empty number brings a complaint. One
    // that is missing, or whose element is missing, gives the default in silence.
    if (!ok && !value.isNull())
        value.owner.complain(QString("%1='%2' is not %3").arg(value.name, value.text, expected));
    return ok ? result : byDefault;
}

} // namespace

// Pointers into `tree` serve as the handles' elements and as the keys of `read`, so the tree must
// not change once it is parsed.
struct XMLNode::Document {
    QString origin;
    QByteArray source; ///< UTF-8, every line end a line feed
    // Turns byte offsets in `source` into places for messages, so it is built once `source` has
    // its final content.
    std::unique_ptr<TextPlaces> places;
    pugi::xml_document tree;
    QString complaint;
    // Guards `read`, which lookups change although they are const.
    std::mutex readLock;
    /// The attributes and elements that a reader has asked for.
    std::unordered_set<const void*> read;

    void markRead(const void* part)
    {
        const std::lock_guard lock(readLock);
        read.insert(part);
    }

    // With an empty `what` the result ends in ": ", ready for a name to follow.
    QString located(std::ptrdiff_t offset, const QString& what) const
    {
        return origin + ':' + places->at(offset) + ": " + what;
    }
};

XMLNode XMLNode::parseFile(const QString& path, const char* rootName, QString* error)
{
    QFile file(path);
    if (file.open(QIODevice::ReadOnly))
        return parseString(file.readAll(), rootName, error, path);
    if (error)
        *error = path + ": " + file.errorString();
    return {};
}

// The first check to fail gives the reason. `error` is written only on failure, so an old text in
// it survives a success.
XMLNode XMLNode::parseString(const QByteArray& xml, const char* rootName, QString* error,
                             const QString& origin)
{
    XMLNode root;
    Document& document = *(root.document = std::make_shared<Document>());
    document.origin = origin;
    XmlText text = readXmlText(xml);
    if (!text.problem.isEmpty()) {
        if (error)
            *error = origin + ':' + text.problem;
        return {};
    }
    document.source = std::move(text.utf8);
    document.places = std::make_unique<TextPlaces>(document.source);
    // `load_buffer` parses a copy, so `source` stays as it was and offsets in the tree hold for it
    // too.
    const pugi::xml_parse_result result = document.tree.load_buffer(
        document.source.constData(), std::size_t(document.source.size()), parseOptions, pugi::encoding_utf8);
    root.element = document.tree.document_element().internal_object();
    // That offset is the one after the '<'.
    const int unrecognized = result.status == pugi::status_unrecognized_tag;
    if (!result)
        document.complaint =
            document.located(int(result.offset) - unrecognized, "malformed XML: " + parseProblem(result));
    else if (const auto problem = xmlProblem(document.tree, document.source))
        document.complaint = document.located(problem->first, "malformed XML: " + problem->second);
    else if (rootName && root.getName() != rootName)
        root.complain(QString("the root element is <%1>, not <%2>").arg(root.getName(), rootName));
    if (document.complaint.isEmpty())
        return root;
    // Returning the empty node lets go of the document, so the complaint is copied out first.
    if (error)
        *error = document.complaint;
    return {};
}

// Keeps the document even when `other` is null. Lookups on such an empty node find nothing, so
// chained calls need no test in between.
XMLNode XMLNode::sibling(pugi::xml_node_struct* other) const
{
    XMLNode node = *this;
    node.element = other;
    return node;
}

QString XMLNode::getName() const
{
    return QString::fromUtf8(pugi::xml_node(element).name());
}

// The value carries this node as its owner, so that a failed conversion can complain at the right
// place. It keeps the pointer `name`, not a copy: that text must outlive the value, as a literal
// does.
XMLValue XMLNode::getAttribute(const char* name) const
{
    const pugi::xml_attribute attribute = pugi::xml_node(element).attribute(name);
    if (attribute && document)
        document->markRead(attribute.internal_object());
    return {attribute ? unescaped(attribute.value()) : QString(), *this, name};
}

QString XMLNode::getText() const
{
    if (!element)
        return {};
    QString text("");
    // Joins the pieces that child elements and comments split. A CDATA section is taken as it
    // stands: an &amp; in it remains five characters, while one in plain text becomes '&'.
    for (const pugi::xml_node& child : pugi::xml_node(element)) {
        if (child.type() == pugi::node_pcdata)
            text += unescaped(child.value());
        else if (child.type() == pugi::node_cdata)
            text += QString::fromUtf8(child.value());
    }
    return text;
}

// Finds and marks only the first match, so a second element of the same name still turns up in
// `unreadChildren`.
XMLNode XMLNode::getChildNode(const char* name) const
{
    const pugi::xml_node child = pugi::xml_node(element).child(name);
    if (child && document)
        document->markRead(child.internal_object());
    return sibling(child.internal_object());
}

QVector<XMLNode> XMLNode::getChildNodes(const char* name) const
{
    QVector<XMLNode> nodes;
    // Processing instructions have names too, so the type is tested as well as the name.
    for (const pugi::xml_node& child : pugi::xml_node(element))
        if (child.type() == pugi::node_element && (!name || qstrcmp(child.name(), name) == 0)) {
            if (document)
                document->markRead(child.internal_object());
            nodes.append(sibling(child.internal_object()));
        }
    return nodes;
}

// Later complaints are dropped. The offset that pugixml gives is that of the element's name, so
// one less is its '<'.
void XMLNode::complain(const QString& what) const
{
    if (document && document->complaint.isEmpty())
        document->complaint = document->located(pugi::xml_node(element).offset_debug() - 1, what);
}

QString XMLNode::firstComplaint() const
{
    return document ? document->complaint : QString();
}

QVector<std::pair<QString, QString>> XMLNode::unreadAttributes() const
{
    if (!document)
        return {};
    const pugi::xml_node node(element);
    const std::lock_guard lock(document->readLock);
    QVector<std::pair<QString, QString>> unread;
    for (const pugi::xml_attribute& attribute : node.attributes()) {
        if (document->read.count(attribute.internal_object()))
            continue;
        // The parser leaves the names where they stand in its copy of the text.
        const std::ptrdiff_t offset = node.offset_debug() + (attribute.name() - node.name());
        // For an element a at the start of the text, with an attribute b after one blank, the
        // element's name stands at 1 and b two bytes further on, which gives 3.
        unread.append({document->located(offset, ""), QString::fromUtf8(attribute.name())});
    }
    return unread;
}

QVector<XMLNode::UnreadElement> XMLNode::unreadChildren() const
{
    if (!document)
        return {};
    // Held through the whole walk, and the mutex is not recursive: `look` must go through pugixml,
    // as `getChildNodes` would lock it again.
    const std::lock_guard lock(document->readLock);
    QVector<UnreadElement> unread;
    std::function<void(const pugi::xml_node&)> look = [&](const pugi::xml_node& parent) {
        for (const pugi::xml_node& child : parent) {
            if (child.type() != pugi::node_element)
                continue;
            // An element that was read is searched further; one that was not is reported alone,
            // without what it holds.
            if (document->read.count(child.internal_object()))
                look(child);
            else
                unread.append({document->located(child.offset_debug() - 1, ""),
                               QString::fromUtf8(parent.name()), QString::fromUtf8(child.name())});
        }
    };
    look(pugi::xml_node(element));
    return unread;
}

QString xmltoa(const XMLValue& value, const QString& byDefault)
{
    return value.isNull() ? byDefault : value.text;
}

int xmltoi(const XMLValue& value, int byDefault)
{
    bool ok = false;
    // Read in base 10 and within 32 bits: '0x10' and '2147483648' both bring the complaint.
    const int result = value.text.toInt(&ok);
    return checked(value, ok, result, byDefault, "a 32-bit integer");
}

double xmltof(const XMLValue& value, double byDefault)
{
    bool ok = false;
    const double result = value.text.toDouble(&ok);
    return checked(value, ok && std::isfinite(result), result, byDefault, "a number");
}

bool xmltob(const XMLValue& value, bool byDefault)
{
    // ' TRUE ' counts as true, while 'yes' brings a complaint and the default.
    const QString word = value.text.trimmed().toLower();
    const bool result = word == "1" || word == "true";
    return checked(value, result || word == "0" || word == "false", result, byDefault, "0 or 1");
}

const QString& ToXMLStringTool::toXML(const QString& text)
{
    static const QHash<QChar, const char*> entities{
        {'&', "&amp;"}, {'<', "&lt;"}, {'>', "&gt;"}, {'\'', "&apos;"}, {'"', "&quot;"}};
    // Built apart from `buffer`, so that `text` may itself be the result of an earlier call on
    // this tool.
    QString result;
    for (int i = 0; i < text.size(); ++i) {
        if (const char* entity = entities.value(text[i]))
            result += entity;
        else if (needsReference(text, i))
            result += QString("&#%1;").arg(text[i].unicode());
        else
            result += text[i];
    }
    return buffer = result;
}

void toXML(const QStringList& list, QTextStream& out)
{
    ToXMLStringTool tool;
    // Each text goes out before the next call replaces the tool's buffer.
    for (const QString& item : list)
        out << "<item>" << tool.toXML(item) << "</item>";
}

QStringList fromXMLSL(const XMLNode& node)
{
    QStringList list;
    // An item without text gives an empty string, so the list keeps its length.
    for (const XMLNode& item : node.getChildNodes("item"))
        list.append(item.getText());
    return list;
}
