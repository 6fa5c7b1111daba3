#pragma once

#include <QWidget>

#include <memory>

/// The base of a group of widgets that has a form of its own and is promoted into panels' forms. Only the
/// group's source file, which defines its constructor, needs the form's header.
template<class Base, class Form>
class FormWidget : public Base {
protected:
    explicit FormWidget(QWidget* parent) : Base(parent), ui(std::make_shared<Form>()) { ui->setupUi(this); }

    /// Unlike a unique pointer, it can be destroyed where the form is not known.
    const std::shared_ptr<Form> ui;
};

/// For a panel that knows a widget of a shared group by a name of its own.
inline void renameChild(QWidget* group, const char* from, const char* to)
{
    group->findChild<QObject*>(from)->setObjectName(to);
}
