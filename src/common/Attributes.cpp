/*
 * Ties XML attributes to an action's fields. Declaring one reads it into the field and appends an
 * `Attribute` that keeps the field's address and its default as text. Saving and the range check
 * go through that address, so they see the value of the moment, and the fields must stay in place
 * as long as the list is used. Escaping shares one tool, guarded by a mutex.
 */
#include "common/Attributes.h"

#include "host/GlobalParameters.h"
#include "host/OneRow.h"

#include <QTextStream>

#include <mutex>

namespace {

std::mutex xmlToolMutex;
ToXMLStringTool xmlTool;

// Also takes the bool fields, which promote to int: true is saved as "1" and false as "0".
QString textOf(int value)
{
    return QString::number(value);
}

QString textOf(double value)
{
    return shortestText(value);
}

QString textOf(const QString& value)
{
    return value;
}

} // namespace

QString xmlEscaped(const QString& text)
{
    // The returned QString is built before the lock is released, so no other thread can use the
    // tool in between.
    const std::lock_guard lock(xmlToolMutex);
    return xmlTool.toXML(text);
}

void freeXmlBuffer()
{
    const std::lock_guard lock(xmlToolMutex);
    xmlTool.freeBuffer();
}

Attribute& Attribute::always()
{
    isAlwaysSaved = true;
    return *this;
}

Attribute& Attribute::file()
{
    isFile = true;
    return *this;
}

Attribute& Attribute::within(int lowest, int highest)
{
    minimum = lowest;
    maximum = highest;
    return *this;
}

QString Attribute::text() const
{
    return std::visit([](const auto* value) { return textOf(*value); }, field);
}

Attribute& Attributes::add(const char* name, bool& field, bool byDefault)
{
    field = xmltob(node.getAttribute(name), byDefault);
    return list.emplace_back(name, &field, textOf(byDefault));
}

Attribute& Attributes::addNumberedSwitch(const char* name, bool& field, bool byDefault)
{
    // Any nonzero number switches the field on: a 7 in the element reads as true and is saved as
    // 1.
    field = xmltoi(node.getAttribute(name), byDefault) != 0;
    return list.emplace_back(name, &field, textOf(byDefault));
}

Attribute& Attributes::add(const char* name, int& field, int byDefault)
{
    field = xmltoi(node.getAttribute(name), byDefault);
    return list.emplace_back(name, &field, textOf(byDefault));
}

Attribute& Attributes::add(const char* name, double& field, double byDefault)
{
    field = xmltof(node.getAttribute(name), byDefault);
    return list.emplace_back(name, &field, textOf(byDefault));
}

Attribute& Attributes::add(const char* name, QString& field, const QString& byDefault)
{
    field = xmltoa(node.getAttribute(name), byDefault);
    return list.emplace_back(name, &field, byDefault);
}

void Attributes::ignore(std::initializer_list<const char*> names) const
{
    for (const char* name : names)
        node.getAttribute(name);
}

QString Attributes::toXML(const GlobalParameters* parameters)
{
    QString xml;
    for (const Attribute& attribute : list) {
        // Contracting comes before the comparison below, so that the default is compared with the
        // name as it will be saved. Only a QString field may be marked as a file: `std::get`
        // throws for another type.
        if (attribute.isFile && parameters)
            *std::get<QString*>(attribute.field) = parameters->contractFile(attribute.text());
        // Values are compared as text: with a default of 0, a field of 0 writes nothing and a
        // field of 2 writes " mode='2'".
        if (const QString text = attribute.text(); attribute.isAlwaysSaved || text != attribute.defaultText)
            xml += QString(" %1='%2'").arg(attribute.name, xmlEscaped(text));
    }
    return xml;
}

QString Attributes::rangeProblem() const
{
    for (const Attribute& attribute : list) {
        // Null for fields that are not integers, which have no range to check. An integer without
        // a declared range passes, as its limits are INT_MIN and INT_MAX.
        int* const* value = std::get_if<int*>(&attribute.field);
        if (!value || (**value >= attribute.minimum && **value <= attribute.maximum))
            continue;
        const QString range = attribute.maximum == INT_MAX
                                  ? QString("at least %1").arg(attribute.minimum)
                                  : QString("from %1 to %2").arg(attribute.minimum).arg(attribute.maximum);
        return QString("the attribute '%1' is %2; it must be %3")
            .arg(attribute.name, attribute.text(), range);
    }
    return {};
}

// The ampersand is replaced first; later, it would turn the "&lt;" made from a '<' into
// "&amp;lt;".
QString codeEscaped(QString code)
{
    // A parser would turn a carriage return into a line feed, also inside a quoted text; "]]>" may not stand
    // in a text, as in SELECT ']]>'.
    return code.replace('&', "&amp;").replace('<', "&lt;").replace("]]>", "]]&gt;").replace('\r', "&#13;");
}

void saveCodeElement(QTextStream& out, const char* name, const QString& code)
{
    // Trimming comes before escaping, as a carriage return at the end would no longer be white
    // space once it is "&#13;".
    const QString text = codeEscaped(code.trimmed());
    if (!text.isEmpty())
        out << '<' << name << ">\n" << text << "\n</" << name << ">\n";
}

QString readCodeElement(const XMLNode& node, const char* name)
{
    return node.getChildNode(name).getText().trimmed();
}
