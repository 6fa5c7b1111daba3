/*
 * Checks the reading and writing of XML from three sides: texts that are escaped and parsed back,
 * whole files in several encodings, and malformed files with the place and wording of their
 * errors. parseString takes raw bytes and not decoded text, because the encoding follows from the
 * bytes themselves or from the file's declaration. It gives its outcome twice: as a node, which is
 * empty on failure, and as an error text, which stays empty on success.
 */
#include "host/XMLNode.h"
#include "support/Assertions.h"

#include <QTextStream>

TEST(Xml, AnyTextThatXmlCanHoldComesBackUnchanged)
{
    // An XML parser turns \r\n and \r into \n, and in an attribute also tabs and line ends into
    // blanks, so these come back only if they are written as character references. The other texts
    // hold markup, a ']]>', which may not stand in a text, characters beyond 16 bits, and U+FEFF
    // at the start.
    const QStringList texts{"",
                            " ",
                            " a\tb\r\nc\rd\n ",
                            "<&>'\"&amp;&#10;]]>",
                            "é😀\u2028",
                            QString(QChar(0xFEFF)) + "\U0010FFFD\uFFFD"};
    for (const QString& text : texts) {
        const QString escaped = ToXMLStringTool().toXML(text);
        QString error;
        const XMLNode node =
            XMLNode::parseString(QString("<a b='%1'>%1</a>").arg(escaped).toUtf8(), "a", &error);
        EXPECT_EQ(error, "");
        // The fallback tells an attribute that is there but empty from one that was lost: the
        // empty text must come back as itself and not as "absent".
        EXPECT_EQ(xmltoa(node.getAttribute("b"), "absent"), text);
        EXPECT_EQ(node.getText(), text);
    }

    QString list;
    QTextStream out(&list);
    // A list has to keep its empty and blank items too, in their order.
    toXML(texts, out);
    EXPECT_EQ(fromXMLSL(XMLNode::parseString("<a>" + list.toUtf8() + "</a>")), texts);
}

TEST(Xml, IsReadInTheEncodingThatTheFileDeclaresOrGives)
{
    const auto utf16be = [](const QString& text) {
        QByteArray bytes;
        // The QByteArray makes the sum a string of two bytes, where char + char would add two
        // numbers: '<' becomes 0x00 0x3C.
        for (const QChar c : text)
            bytes += char(c.unicode() >> 8) + QByteArray(1, char(c.unicode() & 0xFF));
        return bytes;
    };
    // In the first file, references are resolved in the text but not inside CDATA, and the text of
    // the child is left out. The file that begins with FF FE needs its size spelled out, 2 + 8 * 2
    // = 18, because a plain literal would end at its first zero byte. The UTF-16 file after it has
    // no such mark, only its declaration. The last one shows both \r\n and \r read as \n.
    const std::pair<QByteArray, QString> files[] = {
        {"<a>a &#x26; b &amp; c; <![CDATA[&lt;<]]><child>no</child></a>", "a & b & c; &lt;<"},
        {"<?xml version='1.0' encoding='ISO-8859-1'?><a>caf\xe8</a>", "caf\u00e8"},
        {"<?xml version=\"1.0\" encoding=\"windows-1252\" standalone='yes'?>\n<a>\x80 \xe8</a>",
         "\u20ac \u00e8"},
        {"\xEF\xBB\xBF<?xml version='1.0' encoding='utf-8'?><a>\xc3\xa8</a>", "\u00e8"},
        {QByteArray("\xFF\xFE<\0a\0>\0\xe8\0<\0/\0a\0>\0", 18), "\u00e8"},
        {utf16be("<?xml version='1.0' encoding='UTF-16'?><a>\u00e8</a>"), "\u00e8"},
        {"<!DOCTYPE a [<!ENTITY e '>'>]>\n<!-- a -->\r\n<a>x\r\ny\rz</a>\n<?pi done?> <!-- b -->\n",
         "x\ny\nz"},
    };
    for (const auto& [file, text] : files) {
        QString error;
        EXPECT_EQ(XMLNode::parseString(file, "a", &error).getText(), text) << file.toStdString();
        EXPECT_EQ(error, "");
    }
}

TEST(Xml, WhatXmlRefusesIsABadFileThatSaysWhere)
{
    // Places are line:column, counted from 1, and \r\n is one line end: the U+0001 after two of
    // them and an 'x' is at 3:2. A place points to where the faulty part begins, as 1:31 to the
    // name of the encoding and 1:16 to the second attribute 'x'. A text here may stop before the
    // end of the message, since only its beginning is compared.
    const std::pair<QByteArray, QString> files[] = {
        // Bytes and characters.
        {"<a>\n caf\xe8</a>", "2:5: byte 0xe8 is not UTF-8: a file in another encoding names it"},
        {"<?xml version='1.0' encoding='windows-1252'?>\n<a>\x81</a>", "2:4: byte 0x81 is not windows-1252"},
        {"<?xml version='1.0' encoding='klingon'?><a/>", "1:31: the encoding 'klingon' is not known"},
        {"<?xml version='1.0' encoding='UTF-8//IGNORE'?><a/>", "1:1: this is no XML declaration"},
        {"<?xml encoding='UTF-8'?><a/>", "1:1: this is no XML declaration"},
        {"<?xml version='1.0' encoding='UTF-16'?><a/>", "1:31: the file declares the encoding 'UTF-16'"},
        {"<a>\r\n\r\nx\x01</a>", "3:2: XML cannot hold the character U+0001"},
        {"<a>\xef\xbf\xbe</a>", "1:4: XML cannot hold the character U+FFFE"},
        {"<a>\xed\xa0\x80</a>", "1:4: byte 0xed is not UTF-8"},
        // References.
        {"<a>&#0;</a>", "1:4: malformed XML: '&#0;' stands for U+0000, which XML cannot hold"},
        {"<a b='x&#1;'/>", "1:8: malformed XML: '&#1;' stands for U+0001"},
        {"<a>&#xD800;&#xFFFF;</a>", "1:4: malformed XML: '&#xD800;' stands for U+d800"},
        {"<a>\n\t&bogus;</a>", "2:2: malformed XML: '&bogus;' is no entity of XML"},
        {"<a>a & b</a>", "1:6: malformed XML: a '&' that begins no reference: write it as &amp;"},
        {"<a>&#x;</a>", "1:4: malformed XML: a '&#' that begins no character reference"},
        // The structure.
        {"<a x='1' y='2' x='3'/>", "1:16: malformed XML: <a> has the attribute 'x' twice"},
        {"<a x='1<2'/>", "1:8: malformed XML: a '<' in the value of an attribute"},
        {"<a\u00d7/>", "1:2: malformed XML: 'a\u00d7' is no name that XML allows for an element"},
        {"<a>x ]]> y</a>", "1:6: malformed XML: ']]>' in a text"},
        {"<a><!-- x -- y --></a>", "1:8: malformed XML: a comment cannot hold '--'"},
        {"<a/>\n<a/>", "2:1: malformed XML: there is more than comments after the end of <a>"},
        {"<a><b/></a> text", "1:13: malformed XML: there is more than comments after the end of <a>"},
        {"text <a/>", "1:1: malformed XML: there is more than comments before <a>"},
        {" <?xml version='1.0'?><a/>", "1:2: malformed XML: an XML declaration belongs at the very start"},
        {"<a/><?xml version='1.0'?>", "1:5: malformed XML: an XML declaration belongs at the very start"},
        {"<a>x < 2</a>",
         "1:6: malformed XML: a '<' that begins no tag: a '<' of a text is written &lt;, or the "
         "text goes inside <![CDATA[ and ]]>"},
    };
    for (const auto& [file, problem] : files) {
        QString error;
        // The last argument is the name that the error puts before the place.
        EXPECT_TRUE(XMLNode::parseString(file, "a", &error, "g.xml").isEmpty()) << file.toStdString();
        EXPECT_TRUE(error.startsWith("g.xml:" + problem)) << error.toStdString();
    }
}
