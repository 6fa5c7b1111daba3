#include "GroupTitleStyle.h"

#include <QStyleOptionGroupBox>

QRect GroupTitleStyle::subControlRect(ComplexControl control, const QStyleOptionComplex* option,
                                      SubControl part, const QWidget* widget) const
{
    QRect rect = QProxyStyle::subControlRect(control, option, part, widget);
    if (control != CC_GroupBox || part != SC_GroupBoxLabel)
        return rect;
    const auto* group = qstyleoption_cast<const QStyleOptionGroupBox*>(option);
    // Two pixels more, as the default style allows for its ink measure.
    const int wanted = group ? option->fontMetrics.horizontalAdvance(group->text) + 2 : 0;
    if (rect.width() >= wanted)
        return rect;
    if (group->textAlignment & Qt::AlignRight)
        rect.setLeft(rect.right() - wanted + 1);
    else
        rect.setWidth(wanted);
    return rect;
}
