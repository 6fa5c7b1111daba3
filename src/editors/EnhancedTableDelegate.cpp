/*
 * Chooses by column number how a cell is painted, edited and stored. Painting tests the column
 * lists in a fixed order, and editorKind does the same for editing. The methods that create, fill
 * and read an editor rely on editorKind giving the same answer for a cell each time, since they
 * cast the editor without a check. Check box and colour cells change on the mouse press itself. A
 * combo box is remembered from the moment it is filled until its value is stored, so that the
 * mouse release in between can drop its list.
 */
#include "editors/EnhancedTableDelegate.h"

#include <QColorDialog>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QSpinBox>

#include <cmath>

namespace {

// Used both to read a model's text and to show the date in the editor, so the two must stay the
// same.
constexpr char dateFormat[] = "dd/M/yyyy";

/// Toward zero, and safe for whatever a model holds.
int truncated(double value)
{
    // Converting a double outside the range of int is undefined, hence the clamp before the cast.
    // NaN is tested first because it would pass through the clamp unchanged.
    constexpr double limit = std::numeric_limits<int>::max();
    return std::isnan(value) ? 0 : int(std::clamp(value, -limit, limit));
}

QDate dateOf(const QVariant& value)
{
    // A model may give back the QDate that an earlier edit stored.
    const QDate date = value.userType() == QMetaType::QDate ? value.toDate()
                                                            : QDate::fromString(value.toString(), dateFormat);
    // An empty cell, or text in another format, opens the editor at today's date.
    return date.isValid() ? date : QDate::currentDate();
}

QWidget* createComboBox(QWidget* parent, const QStringList& choices)
{
    // Without choices there is no editor. The test must also come before the search for the
    // longest choice, which needs at least one element.
    if (choices.isEmpty())
        return nullptr;
    const int longest = std::ranges::max(choices, {}, &QString::size).size();
    auto* box = new QComboBox(parent);
    // Seven pixels for each character of the longest choice: 12 characters make the list at least
    // 84 pixels wide.
    box->setStyleSheet(QString("QComboBox QAbstractItemView { min-width: %1px;}").arg(7 * longest));
    box->addItems(choices);
    return box;
}

template<class SpinBox>
QWidget* createSpinBox(QWidget* parent, auto maximum)
{
    auto* box = new SpinBox(parent);
    // The spin box keeps its value in this range. With a maximum of 300, a cell of -5 opens as 0
    // and one of 450 as 300, and setModelData stores what the box then holds.
    box->setRange(0, maximum);
    return box;
}

void paintColor(QPainter* painter, const QRect& cell, const QBrush& brush)
{
    const QPoint origin = painter->brushOrigin();
    // A patterned brush is laid out from the origin, so this makes the pattern begin at the corner
    // of every cell. The old origin is put back for whatever is painted next.
    painter->setBrushOrigin(cell.topLeft());
    painter->fillRect(cell, brush);
    painter->setBrushOrigin(origin);
}

/// The bar from 0 to `value`, on a scale that spans `track`.
QRect barRect(const QRect& track, double value, double minimum, double maximum)
{
    const auto pixels = [&](double amount) {
        return std::trunc(amount / (maximum - minimum) * track.width());
    };
    // A positive bar starts at zero's place, a negative one ends there. On a track from 0, 200
    // wide, with a scale of -100 to 100, the value 50 covers pixels 100 to 149 and -50 covers 50
    // to 99.
    const double left = track.left() + pixels(value > 0 ? -minimum : value - minimum);
    // QRect counts both corners as inside, hence the - 1. For the value 0 the right edge falls
    // left of the left one, which makes the rectangle invalid, and paintBar then draws no bar.
    const double right = left + pixels(std::abs(value)) - 1;
    return {QPoint(truncated(left), track.top()), QPoint(truncated(right), track.bottom())};
}

} // namespace

EnhancedTableDelegate::EnhancedTableDelegate(QList<int> checkBoxColumns, QList<int> doubleColumns,
                                             QList<int> intColumns, ComboColumns combos,
                                             QList<int> colorColumns, QList<int> dateColumns,
                                             QList<int> barColumns)
    : checkBoxColumns(std::move(checkBoxColumns)), doubleColumns(std::move(doubleColumns)),
      intColumns(std::move(intColumns)), colorColumns(std::move(colorColumns)),
      dateColumns(std::move(dateColumns)), barColumns(std::move(barColumns))
{
    // In this body the other parameter names hide the members of the same name, and those
    // parameters have already been moved from.
    setComboColumns(std::move(combos));
}

void EnhancedTableDelegate::setComboColumns(ComboColumns combos)
{
    // The two lists run in parallel: the choices at position i belong to the column at position i.
    // An editor that is open during the change would be cast by the new lists, so change them
    // while none is.
    comboColumns = std::move(combos.first);
    comboChoices = std::move(combos.second);
}

QStringList EnhancedTableDelegate::choices(const QModelIndex& index) const
{
    // For a column that is not in the list indexOf gives -1, and value() turns that, like a
    // missing entry, into an empty list.
    return comboChoices.value(comboColumns.indexOf(index.column()));
}

// Painting

void EnhancedTableDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                  const QModelIndex& index) const
{
    if (!index.isValid())
        return;
    // Comes first, because the check box and choice painters draw no background of their own.
    if (option.state & QStyle::State_Selected)
        painter->fillRect(option.rect, option.palette.highlight());

    const int column = index.column();
    // The first list that holds the column decides. The check box and choice painters need
    // setOptions here, which applies the model's font and colours; QItemDelegate::paint does that
    // by itself. A colour cell whose data is no brush falls through to the later branches.
    if (checkBoxColumns.contains(column))
        paintCheckBox(painter, setOptions(index, option), index);
    else if (doubleColumns.contains(column) || intColumns.contains(column))
        paintNumber(painter, option, index);
    else if (comboColumns.contains(column))
        paintChoice(painter, setOptions(index, option), index);
    else if (colorColumns.contains(column) && index.data().canConvert<QBrush>())
        paintColor(painter, option.rect, index.data().value<QBrush>());
    else if (barColumns.contains(column))
        paintBar(painter, option, index);
    else
        QItemDelegate::paint(painter, option, index);
}

void EnhancedTableDelegate::paintCheckBox(QPainter* painter, const QStyleOptionViewItem& option,
                                          const QModelIndex& index) const
{
    const QVariant value = index.data();
    if (!value.isValid() || !(paintReadOnlyCheckBoxes || index.flags() & Qt::ItemIsEditable))
        return;
    // The indicator's own rectangle, moved 15 pixels to the right.
    const QRect box = doCheck(option, option.rect, value).translated(15, 0);
    painter->save();
    drawCheck(painter, option, box, value.toBool() ? Qt::Checked : Qt::Unchecked);
    painter->restore();
}

void EnhancedTableDelegate::paintNumber(QPainter* painter, QStyleOptionViewItem option,
                                        const QModelIndex& index) const
{
    // The option is a copy, so the caller's stays as it was. An alignment that the model itself
    // gives for the cell still wins over this one.
    option.displayAlignment = Qt::AlignRight | Qt::AlignVCenter;
    QItemDelegate::paint(painter, option, index);
}

void EnhancedTableDelegate::paintChoice(QPainter* painter, const QStyleOptionViewItem& option,
                                        const QModelIndex& index) const
{
    if (!index.data().isValid())
        return;
    painter->save();
    // With the choices "Off" and "On", 1 shows "On", while 2 or -1 shows "--". Text that is no
    // number converts to 0 and so shows the first choice.
    drawDisplay(painter, option, option.rect, choices(index).value(index.data().toInt(), "--"));
    painter->restore();
}

void EnhancedTableDelegate::paintBar(QPainter* painter, const QStyleOptionViewItem& option,
                                     const QModelIndex& index) const
{
    bool isNumber = false;
    const double value = index.data().toDouble(&isNumber);
    if (!isNumber)
        return;

    QStyleOptionViewItem number = option;
    // The number takes 30 percent of the cell, at most 150 pixels: 120 of 400, but 150 of 600. The
    // bar's field is what remains.
    number.rect.setWidth(std::min(int(option.rect.width() * 0.3), 150));
    paintNumber(painter, number, index);

    const QRect field = option.rect.adjusted(number.rect.width(), 0, 0, 0);
    const bool selected = option.state & QStyle::State_Selected;
    painter->fillRect(field,
                      selected ? option.palette.highlight() : index.data(Qt::BackgroundRole).value<QBrush>());

    const double minimum = index.data(Qt::UserRole).toDouble();
    const double maximum = index.data(Qt::UserRole + 1).toDouble();
    // Keeps barRect from dividing by zero. A model that gives no scale yields 0 for both ends, so
    // its cell shows just the number. Written as a negation, the test also stops NaN.
    if (!(maximum > minimum))
        return;
    const QRect bar = barRect(field.adjusted(5, 5, -5, -5), value, minimum, maximum);
    const QBrush byRow = index.row() % 2 ? Qt::green : Qt::red;
    // A value beyond the scale gives a bar longer than the track; the intersection stops it at the
    // edge of the field.
    if (bar.isValid())
        painter->fillRect(bar & field, barBrush.style() == Qt::NoBrush ? byRow : barBrush);
}

// Editing

EnhancedTableDelegate::Editor EnhancedTableDelegate::editorKind(const QModelIndex& index) const
{
    const int column = index.column();
    if (doubleColumns.contains(column))
        return Editor::Double;
    if (intColumns.contains(column))
        return Editor::Int;
    if (comboColumns.contains(column))
        return Editor::Combo;
    return dateColumns.contains(column) ? Editor::Date : Editor::Default;
}

QWidget* EnhancedTableDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                             const QModelIndex& index) const
{
    // handlePress toggles these cells, so they never need an editor.
    if (checkBoxColumns.contains(index.column()))
        return nullptr;
    switch (editorKind(index)) {
    case Editor::Double:
        return createSpinBox<QDoubleSpinBox>(parent, doubleMaximum);
    case Editor::Int:
        return createSpinBox<QSpinBox>(parent, intMaximum);
    case Editor::Combo:
        return createComboBox(parent, choices(index));
    case Editor::Date: {
        auto* editor = new QDateTimeEdit(parent);
        editor->setDisplayFormat(dateFormat);
        editor->setCalendarPopup(true);
        return editor;
    }
    default:
        return QItemDelegate::createEditor(parent, option, index);
    }
}

void EnhancedTableDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    const QVariant value = index.data();
    switch (editorKind(index)) {
    case Editor::Double:
        return static_cast<QDoubleSpinBox*>(editor)->setValue(value.toDouble());
    case Editor::Int:
        // Read as a double, the text "12.7" opens as 12, where a direct conversion to int would
        // fail and give 0.
        return static_cast<QSpinBox*>(editor)->setValue(truncated(value.toDouble()));
    case Editor::Combo:
        // Kept for editorEvent, which drops the list on the mouse release.
        openComboEditor = static_cast<QComboBox*>(editor);
        return openComboEditor->setCurrentIndex(truncated(value.toDouble()));
    case Editor::Date:
        return static_cast<QDateTimeEdit*>(editor)->setDate(dateOf(value));
    default:
        // The widget may be of any type here, hence the checked cast. A line edit gets the
        // displayed value, while QItemDelegate would take the one of the edit role.
        if (auto* line = qobject_cast<QLineEdit*>(editor))
            return line->setText(value.toString());
        QItemDelegate::setEditorData(editor, index);
    }
}

void EnhancedTableDelegate::setModelData(QWidget* editor, QAbstractItemModel* model,
                                         const QModelIndex& index) const
{
    switch (editorKind(index)) {
    case Editor::Double:
        model->setData(index, static_cast<QDoubleSpinBox*>(editor)->value());
        break;
    case Editor::Int:
        model->setData(index, static_cast<QSpinBox*>(editor)->value());
        break;
    case Editor::Combo:
        model->setData(index, static_cast<QComboBox*>(editor)->currentIndex());
        // Without this, a later release in a combo column could drop the list of an editor that is
        // finished.
        openComboEditor = nullptr;
        break;
    case Editor::Date:
        model->setData(index, static_cast<QDateTimeEdit*>(editor)->date());
        break;
    default:
        QItemDelegate::setModelData(editor, model, index);
    }
}

bool EnhancedTableDelegate::editorEvent(QEvent* event, QAbstractItemModel* model,
                                        const QStyleOptionViewItem& option, const QModelIndex& index)
{
    if (!index.isValid())
        return true;
    if (event->type() == QEvent::MouseButtonPress &&
        handlePress(*static_cast<QMouseEvent*>(event), model, index))
        return true;
    // A press that was not consumed goes on to QItemDelegate here. Releases do not, so its own
    // toggling of checkable items on release does not happen.
    if (event->type() != QEvent::MouseButtonRelease)
        return QItemDelegate::editorEvent(event, model, option, index);

    // The click that opens a combo box also drops its list.
    if (openComboEditor && comboColumns.contains(index.column()))
        openComboEditor->showPopup();
    return true;
}

/// Whether the press is consumed.
bool EnhancedTableDelegate::handlePress(const QMouseEvent& event, QAbstractItemModel* model,
                                        const QModelIndex& index)
{
    // Returning false leaves the press to the default handling, so a right click still does
    // whatever else the view does with it.
    if (event.buttons() & Qt::RightButton) {
        emit rightClickPressed(index.row());
        return false;
    }
    if (!(model->flags(index) & Qt::ItemIsEditable))
        return false;
    // Sent before the cell changes, so a directly connected slot still reads the old value.
    emit cbClicked();

    if (checkBoxColumns.contains(index.column())) {
        model->setData(index, !index.data().toBool());
        return true;
    }
    if (!colorColumns.contains(index.column()))
        return false;
    // The colour travels as a signed int: opaque red, 0xffff0000, is -65536. It is read from
    // UserRole but written below under the default edit role, so the model has to serve both.
    const QColor initial = QColor::fromRgba(QRgb(model->data(index, Qt::UserRole).toInt()));
    const QColor chosen = QColorDialog::getColor(initial, nullptr, {}, QColorDialog::ShowAlphaChannel);
    if (chosen.isValid())
        model->setData(index, int(chosen.rgba()));
    // The press counts as consumed even when the dialog was cancelled and nothing was stored.
    return true;
}
