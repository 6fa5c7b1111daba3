#pragma once

#include "host/XMLNode.h"

#include <climits>
#include <deque>
#include <variant>

class GlobalParameters;

/// Escapes a text through the tool that every `save` shares.
QString xmlEscaped(const QString& text);
void freeXmlBuffer();

/// One XML attribute of an action, tied to the field that holds it.
class Attribute {
public:
    using Field = std::variant<bool*, int*, double*, QString*>;

    Attribute(const char* name, Field field, QString defaultText)
        : name(name), field(field), defaultText(std::move(defaultText))
    {
    }

    /// Saved also when it has its default.
    Attribute& always();
    /// A file name: contracted, in the field too, when it is saved.
    Attribute& file();
    /// An integer outside this range refuses the run. Only for values whose meaning is not defined: where
    /// "any other value" does something, leave the range open and let the action do it.
    Attribute& within(int lowest, int highest);
    Attribute& atLeast(int lowest) { return within(lowest, INT_MAX); }

    /// The field's value as it is saved, not yet escaped.
    QString text() const;

    const char* name;
    Field field;
    QString defaultText;
    bool isAlwaysSaved = false;
    bool isFile = false;
    int minimum = INT_MIN;
    int maximum = INT_MAX;
};

/// The attributes of an element. Each is declared once, in the order in which it is saved; declaring it
/// reads it:
///
///     attributes.add("mode", mode, 0).within(0, 3);
///     attributes.add("fileName", fileName).file().always();
class Attributes {
public:
    explicit Attributes(XMLNode node) : node(std::move(node)) {}

    Attribute& add(const char* name, bool& field, bool byDefault);
    /// A switch that graphs hold as a number, any but 0 being on. It is saved as 0 or 1.
    Attribute& addNumberedSwitch(const char* name, bool& field, bool byDefault);
    Attribute& add(const char* name, int& field, int byDefault);
    Attribute& add(const char* name, double& field, double byDefault);
    Attribute& add(const char* name, QString& field, const QString& byDefault = "");

    /// Attributes that the element may hold and the action reads, but has no use for: they are not saved.
    void ignore(std::initializer_list<const char*> names) const;

    /// " name='value'" for each attribute that differs from its default.
    QString toXML(const GlobalParameters* parameters);
    /// Says which attribute is outside its range; empty when none is.
    QString rangeProblem() const;

    const std::deque<Attribute>& all() const { return list; }

private:
    XMLNode node;
    std::deque<Attribute> list;
};

/// Escapes no more than an element needs, so that an SQL text or a script stays readable.
QString codeEscaped(QString code);
/// Writes "<name>\ntext\n</name>\n" for an SQL text or a script, trimmed; nothing when it is blank.
void saveCodeElement(QTextStream& out, const char* name, const QString& code);
/// The trimmed text of that child element.
QString readCodeElement(const XMLNode& node, const char* name);
