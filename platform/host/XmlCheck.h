#pragma once

// What XML refuses and the parser takes without a word.

#include <QByteArray>
#include <QString>

#include <optional>
#include <utility>

namespace pugi {
class xml_document;
}

/// The first thing in the parsed document that is not well-formed XML, as its offset in `utf8`, the text
/// that was parsed, and what is wrong: a name that XML does not allow, an attribute that stands twice, a
/// '<' in an attribute's value, a reference to no entity or to a character that XML cannot hold, "]]>" in a
/// text, "--" in a comment, a misplaced declaration, or anything but comments and processing instructions
/// before or after the root element.
std::optional<std::pair<int, QString>> xmlProblem(const pugi::xml_document& document, const QByteArray& utf8);

/// What a reference "&...;" whose name the text holds from `name` on stands for. `length` is that of the
/// name and its ';'. Nothing when it is no reference, with the problem in `problem`.
std::optional<QString> referenced(const char* name, int available, int& length, QString* problem);
