#pragma once

// GoogleTest, with Qt's texts made readable and matchable.

#include <QStringList>

#include <gmock/gmock.h>

inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

inline void PrintTo(const QByteArray& bytes, std::ostream* out)
{
    *out << testing::PrintToString(bytes.toStdString());
}

inline std::ostream& operator<<(std::ostream& out, const QString& text)
{
    return out << text.toStdString();
}

/// EXPECT_THAT(result.errors(), Has("no such table"));
MATCHER_P(Has, piece, "")
{
    return QString(arg).contains(piece);
}
