#include "host/Locale.h"

#include <QTextCodec>

#include <clocale>

void fixLocale()
{
    std::setlocale(LC_NUMERIC, "C");
    std::setlocale(LC_CTYPE, "C.UTF-8");
    QTextCodec::setCodecForLocale(QTextCodec::codecForName("UTF-8"));
}
