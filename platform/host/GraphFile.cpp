/*
 * Reads a graph file into a Graph and writes a Graph back as text. `readGraph` takes settings,
 * links and actions before the wires, which look up actions by id. Errors are noted as complaints
 * on the nodes while reading goes on, and the first one is returned at the end; mere oddities go
 * to the graph's warnings. `saveGraph` also checks its own text for characters that would keep the
 * file from loading.
 */
#include "host/GraphFile.h"

#include "host/Palette.h"
#include "host/XmlText.h"

#include <QFileInfo>
#include <QTextStream>

#include <algorithm>
#include <optional>
#include <span>

namespace {

// Shared by `readLinks` and `writeLinks`, so a text added here is both read and saved.
constexpr std::pair<const char*, QString ConnectionLink::*> linkTexts[] = {
    {"name", &ConnectionLink::name},         {"connectionString", &ConnectionLink::connectionString},
    {"dsn", &ConnectionLink::dsn},           {"user", &ConnectionLink::user},
    {"password", &ConnectionLink::password}, {"wizardProfile", &ConnectionLink::wizardProfile},
};

/// "file:line:column: NAME has no attribute 'x'" for each attribute of the element that nobody has read,
/// but those that every element of its kind may hold.
QStringList unreadAttributes(const XMLNode& element, std::span<const char* const> kept = {})
{
    // Call this only after the last attribute of the element has been read, or known ones are
    // reported too.
    QStringList warnings;
    for (const auto& [place, name] : element.unreadAttributes())
        if (std::find(kept.begin(), kept.end(), name) == kept.end())
            warnings.append(place + QString("%1 has no attribute '%2'").arg(element.getName(), name));
    return warnings;
}

XMLValue required(const XMLNode& node, const char* name)
{
    // An empty value counts as missing. It is still returned after the complaint, so callers go on
    // and may find more to complain of.
    XMLValue value = node.getAttribute(name);
    if (value.text.isEmpty())
        node.complain(QString("<%1> needs the attribute '%2'").arg(node.getName(), name));
    return value;
}

void allowOnly(const XMLNode& parent, const QStringList& names)
{
    for (const XMLNode& child : parent.getChildNodes())
        if (!names.contains(child.getName()))
            child.complain(QString("<%1> does not belong in <%2>").arg(child.getName(), parent.getName()));
}

int readCount(const XMLNode& node, const char* name, int byDefault)
{
    const int count = xmltoi(node.getAttribute(name), byDefault);
    if (count < 0)
        node.complain(QString("'%1' cannot be negative").arg(name));
    return count;
}

void readLinks(Graph& graph, ConnectionList& list, const XMLNode& node)
{
    allowOnly(node, {"Link"});
    // The present value is the default, so a missing attribute leaves the list's setting
    // unchanged.
    list.attempts = readCount(node, "attempts", int(list.attempts));
    list.secondsBetweenAttempts = readCount(node, "seconds", list.secondsBetweenAttempts);
    graph.warnings += unreadAttributes(node);
    for (const XMLNode& child : node.getChildNodes("Link")) {
        // Looked up before the link is appended, or it would find itself. The list carries over
        // between elements of the same kind, so duplicates across them are found as well.
        if (const QString name = required(child, "name").text; list.indexOf(name) >= 0)
            child.complain(QString("there is already a link named '%1'").arg(name));
        ConnectionLink link;
        for (const auto& [name, text] : linkTexts)
            link.*text = xmltoa(child.getAttribute(name));
        link.sendPassword = xmltob(child.getAttribute("sendPassword"));
        // Not stored in the file but derived from the text, which is why `writeLinks` does not
        // write it.
        link.useConnectionString = !link.connectionString.isEmpty();
        list.links.append(link);
        graph.warnings += unreadAttributes(child);
    }
}

void readAction(Graph& graph, const XMLNode& node)
{
    const ActionItem* prototype = graph.palette.find(node.getName());
    if (!prototype)
        return node.complain(QString("there is no action named '%1'").arg(node.getName()));
    // Checked before the action is made, because `Graph::add` accepts a second action with the
    // same id without a word.
    if (const int id = xmltoi(required(node, "id")); graph.find(id))
        return node.complain(QString("the id %1 is used twice").arg(id));
    std::unique_ptr<ActionItem> action(prototype->createFromXML(node, &graph.parameters));
    if (!action)
        return node.complain("out of memory");
    graph.add(std::move(action));
    // Has to follow `createFromXML`, which reads the settings; what is unread by now is unknown to
    // the action.
    graph.warnings += unknownSettings(node);
}

ActionItem* wireEnd(const Graph& graph, const XMLNode& wire, const char* end)
{
    const int id = xmltoi(required(wire, end));
    ActionItem* action = graph.find(id);
    if (!action)
        wire.complain(QString("the wire leads %1 %2, which is no action's id").arg(end).arg(id));
    return action;
}

void readWire(Graph& graph, const XMLNode& wire)
{
    ActionItem* from = wireEnd(graph, wire, "from");
    ActionItem* to = wireEnd(graph, wire, "to");
    // Tested only after both look-ups, so that a wire with two wrong ends gets a complaint for
    // each.
    if (!from || !to)
        return;
    if (const QString problem = graph.connect(*from, *to, xmltoi(wire.getAttribute("pin")));
        !problem.isEmpty())
        wire.complain(problem);
    graph.warnings += unreadAttributes(wire);
}

QString attribute(const char* name, const QString& value)
{
    // Both places are filled in one call, so a value that itself contains "%1" or "%2" is left as
    // it is.
    return QString(" %1='%2'").arg(name, ToXMLStringTool().toXML(value));
}

void writeLinks(QTextStream& out, const char* element, const ConnectionList& list)
{
    // Written even when there are no links, so that the settings for repeated attempts are not
    // lost.
    out << '<' << element << " attempts='" << list.attempts << "' seconds='" << list.secondsBetweenAttempts
        << '\'';
    if (list.links.isEmpty()) {
        out << "/>\n";
        return;
    }
    out << ">\n";
    for (const ConnectionLink& link : list.links) {
        out << "  <Link";
        for (const auto& [name, text] : linkTexts)
            if (!(link.*text).isEmpty())
                out << attribute(name, link.*text);
        out << (link.sendPassword ? " sendPassword='1'/>\n" : "/>\n");
    }
    out << "</" << element << ">\n";
}

/// The first character from `from` on that the reader would refuse: one that XML cannot hold, as it stands
/// or as a reference. Every '&' of a text is written "&amp;", so "&#" begins only a reference to a character.
std::optional<char32_t> unloadableCharacter(const QString& text, int from)
{
    for (int i = from; i < text.size(); ++i) {
        const QChar unit = text[i];
        char32_t c = unit.unicode();
        // A pair such as D83D DE00 is joined to U+1F600 and its second half skipped. A lone half
        // keeps its own value, which XML does not allow.
        if (unit.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            c = QChar::surrogateToUcs4(unit, text[++i]);
        else if (c == '&' && text.midRef(i + 1, 1) == "#") {
            // For "&#x1F;" at 0, `end` is 5 and the digits are "x1F", so the character checked is
            // U+001F. Digits that do not parse count as a space, which passes.
            const int end = text.indexOf(';', i);
            const QStringRef digits = text.midRef(i + 2, end - i - 2);
            bool ok = false;
            const uint code = digits.startsWith('x') ? digits.mid(1).toUInt(&ok, 16) : digits.toUInt(&ok);
            c = ok ? code : ' ';
        }
        if (!isXmlCharacter(c))
            return c;
    }
    return std::nullopt;
}

void writeWires(QTextStream& out, const ActionItem& to)
{
    // Wires are written from the receiving side; a pin has one at most, so none is written twice.
    for (int pin = 0; pin < to.nInputPins; ++pin)
        if (const ActionItem* from = to.getActionItemOnInPin(pin))
            out << "<Wire from='" << from->getIdx() << "' to='" << to.getIdx() << "' pin='" << pin << "'/>\n";
}

} // namespace

QStringList unknownSettings(const XMLNode& element)
{
    QStringList warnings = unreadAttributes(element, ActionItem::commonAttributes);
    for (const auto& [place, parent, name] : element.unreadChildren())
        warnings.append(place + QString("%1 has no element '%2'").arg(parent, name));
    return warnings;
}

std::unique_ptr<Graph> loadGraph(const QString& path, const Palette& palette, QString* error)
{
    const XMLNode root = XMLNode::parseFile(path, "Graph", error);
    if (root.isEmpty())
        return nullptr;
    // Relative file names in the graph start at the directory of the file itself.
    auto graph = std::make_unique<Graph>(palette, QFileInfo(path).absolutePath());
    *error = readGraph(*graph, root);
    // A graph with any complaint is dropped whole, and its warnings with it.
    return error->isEmpty() ? std::move(graph) : nullptr;
}

QString readGraph(Graph& graph, const XMLNode& root)
{
    GlobalParameters& parameters = graph.parameters;
    allowOnly(root, {"Variable", "ODBCLinks", "OleDBLinks", "Actions", "Wire"});
    // Set before the actions are created, as they get these parameters and can tell which version
    // wrote their settings. A file without a version counts as current.
    parameters.fileVersion = xmltof(root.getAttribute("version"), hostVersion);
    graph.warnings += unreadAttributes(root);
    for (const XMLNode& variable : root.getChildNodes("Variable")) {
        // A later variable of the same name replaces the earlier one.
        parameters.variables.insert(required(variable, "name").text, xmltoa(variable.getAttribute("value")));
        graph.warnings += unreadAttributes(variable);
    }
    for (const XMLNode& links : root.getChildNodes("ODBCLinks"))
        readLinks(graph, parameters.odbcLinks, links);
    for (const XMLNode& links : root.getChildNodes("OleDBLinks"))
        readLinks(graph, parameters.oleDBLinks, links);
    for (const XMLNode& actions : root.getChildNodes("Actions"))
        for (const XMLNode& action : actions.getChildNodes())
            readAction(graph, action);
    // Read last wherever they stand in the file, since both ends must already be in the graph.
    for (const XMLNode& wire : root.getChildNodes("Wire"))
        readWire(graph, wire);
    // From here on, what the actions write and read back (a clone) is of this host's version.
    parameters.fileVersion = hostVersion;
    return root.firstComplaint();
}

QString saveGraph(Graph& graph, QString* problem)
{
    const GlobalParameters& parameters = graph.parameters;
    QString text;
    QTextStream out(&text);
    // Looks through the text from `from` on and blames `owner`. Only the first finding is kept, so
    // `problem` must come in empty; when it is null nothing is searched. The code is padded to
    // four digits: 1F becomes U+001F.
    const auto check = [&](int from, const QString& owner) {
        out.flush();
        if (problem && problem->isEmpty())
            if (const std::optional<char32_t> c = unloadableCharacter(text, from))
                *problem = QString("%1 holds the character U+%2, which a graph file cannot hold")
                               .arg(owner, QString::number(uint(*c), 16).toUpper().rightJustified(4, '0'));
    };
    out << "<Graph version='" << shortestText(hostVersion) << "'>\n";
    // The map is sorted by name, so the same variables are written in the same order each time.
    // Overrides are left out.
    for (auto variable = parameters.variables.begin(); variable != parameters.variables.end(); ++variable)
        out << "<Variable" << attribute("name", variable.key()) << attribute("value", *variable) << "/>\n";
    writeLinks(out, "ODBCLinks", parameters.odbcLinks);
    writeLinks(out, "OleDBLinks", parameters.oleDBLinks);
    check(0, "a link or a variable");
    out << "<Actions>\n";
    for (const auto& action : graph.actions) {
        // The stream buffers, so without this `start` would lie too early and the action could be
        // blamed for a character of the text before it.
        out.flush();
        const int start = text.size();
        action->save(out, {});
        check(start, action->label());
    }
    out << "</Actions>\n";
    // Only numbers go into these lines, so they need no check.
    for (const auto& action : graph.actions)
        writeWires(out, *action);
    out << "</Graph>\n";
    return text;
}
