#include "host/XMLNode.h"
#include "support/Assertions.h"

#include <QTextStream>

TEST(Xml, AnyTextComesBackUnchanged)
{
    const QStringList texts{"",
                            " ",
                            " a\tb\r\nc\rd\n ",
                            "<&>'\"&amp;&#10;]]>",
                            "é😀\u2028",
                            QString("a") + QChar(0) + QChar(1) + 'b',
                            QString(QChar(0xFEFF)) + QChar(0xDC00) + QChar(0xD800) + QChar(0xFFFF)};
    for (const QString& text : texts) {
        const QString escaped = ToXMLStringTool().toXML(text);
        const XMLNode node = XMLNode::parseString(QString("<a b='%1'>%1</a>").arg(escaped).toUtf8());
        EXPECT_EQ(xmltoa(node.getAttribute("b"), "absent"), text);
        EXPECT_EQ(node.getText(), text);
    }

    QString list;
    QTextStream out(&list);
    toXML(texts, out);
    EXPECT_EQ(fromXMLSL(XMLNode::parseString("<a>" + list.toUtf8() + "</a>")), texts);
}

TEST(Xml, HandWrittenTextIsReadAsItsWriterMeant)
{
    const XMLNode node = XMLNode::parseString("<a>a &#x26; b & c; <![CDATA[&lt;<]]><child>no</child></a>");
    EXPECT_EQ(node.getText(), "a & b & c; &lt;<");
}
