#pragma once

// The text of an XML file as the parser gets it, and the places in it that messages name.

#include <QByteArray>
#include <QString>

#include <mutex>
#include <vector>

/// The file's text in UTF-8, in the encoding that it declares or else as UTF-8 (a byte order mark may say
/// UTF-16 or UTF-32), without a byte order mark, with every line end a line feed. It holds only characters
/// that XML can hold; `problem` says "line:column: what" when the file does not.
struct XmlText {
    QByteArray utf8;
    QString problem;
};

XmlText readXmlText(const QByteArray& file);

/// Whether XML can hold the character, literally or by a reference.
bool isXmlCharacter(char32_t c);

/// Line and column of an offset in a text, the column in characters. Asking for places in the order in
/// which they stand takes a time that grows with the text, not with the number of places.
class TextPlaces {
public:
    explicit TextPlaces(const QByteArray& utf8);
    /// "line:column"
    QString at(int offset) const;

private:
    const QByteArray& text;
    std::vector<int> lineStarts;
    mutable std::mutex lastLock;
    mutable int lastOffset = 0;
    mutable int lastColumn = 1;
};
