#pragma once

#include <QStringList>
#include <QVector>

#include <memory>

class QTextStream;
struct XMLValue;
namespace pugi {
struct xml_node_struct;
}

/// An element of a parsed document, which it keeps alive. The empty node has no name, attribute or child.
class XMLNode {
public:
    static XMLNode emptyNode() { return {}; }
    /// The root element if it is named `rootName` (any name when null); else the empty node and, in
    /// `error`, "origin:line:column: reason".
    static XMLNode parseFile(const QString& path, const char* rootName, QString* error = nullptr);
    static XMLNode parseString(const QByteArray& xml, const char* rootName = nullptr,
                               QString* error = nullptr, const QString& origin = "text");

    bool isEmpty() const { return !element; }
    QString getName() const;
    XMLValue getAttribute(const char* name) const;
    /// The element's own text, without that of its children; null for the empty node.
    QString getText() const;
    XMLNode getChildNode(const char* name) const;
    /// The child elements of that name; all of them when it is null.
    QVector<XMLNode> getChildNodes(const char* name = nullptr) const;

    /// Notes what is wrong with this element, as "origin:line:column: what", for whoever loads the document.
    void complain(const QString& what) const;
    /// The first complaint about any element of the document; empty when there is none.
    QString firstComplaint() const;

    /// Its attributes that `getAttribute` has not been asked for, as "origin:line:column: " and the name, in
    /// the order in which they stand.
    QVector<std::pair<QString, QString>> unreadAttributes() const;
    struct UnreadElement {
        QString place; ///< "origin:line:column: "
        QString parent, name;
    };
    /// The elements inside it that `getChildNode` and `getChildNodes` have not given, in those that they
    /// have, in the order in which they stand.
    QVector<UnreadElement> unreadChildren() const;

private:
    struct Document;
    XMLNode sibling(pugi::xml_node_struct* other) const;

    std::shared_ptr<Document> document;
    pugi::xml_node_struct* element = nullptr;
};

/// An attribute's value; `text` is null when the attribute is absent.
struct XMLValue {
    QString text;
    XMLNode owner;
    const char* name = "";

    bool isNull() const { return text.isNull(); }
};

// Each gives the default for an absent attribute. So does a value of the wrong kind, with a complaint.
QString xmltoa(const XMLValue& value, const QString& byDefault = QString());
int xmltoi(const XMLValue& value, int byDefault = 0);
double xmltof(const XMLValue& value, double byDefault = 0);
bool xmltob(const XMLValue& value, bool byDefault = false);

/// Escapes texts for attributes and elements, so that they are read back unchanged.
class ToXMLStringTool {
public:
    /// Valid until the next call.
    const QString& toXML(const QString& text);
    void freeBuffer() { buffer.clear(); }

private:
    QString buffer;
};

// A list of texts is a run of <item> elements.
void toXML(const QStringList& list, QTextStream& out);
QStringList fromXMLSL(const XMLNode& node);
