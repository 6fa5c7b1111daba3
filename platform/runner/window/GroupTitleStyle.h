#pragma once

#include <QProxyStyle>

/// The window's style, which gives a group's title the whole width of its text: the default one measures
/// the title's ink, and cuts off a last glyph that reaches further, such as a colon.
class GroupTitleStyle : public QProxyStyle {
public:
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl part,
                         const QWidget* widget) const override;
};
