#pragma once

#include <QComboBox>
#include <QItemDelegate>
#include <QPointer>

/// Paints and edits each column of a table in the manner of its declared kind. The other columns behave
/// as with QItemDelegate. It has no parent: its creator deletes it, or gives it one.
class EnhancedTableDelegate : public QItemDelegate {
    Q_OBJECT

public:
    /// Columns, and the choices of each. A cell holds the index of its choice.
    using ComboColumns = QPair<QList<int>, QList<QStringList>>;

    /// A colour cell also gives its ARGB value as UserRole; a bar cell gives its scale's ends as
    /// UserRole and UserRole + 1.
    explicit EnhancedTableDelegate(QList<int> checkBoxColumns = {}, QList<int> doubleColumns = {},
                                   QList<int> intColumns = {}, ComboColumns combos = {},
                                   QList<int> colorColumns = {}, QList<int> dateColumns = {},
                                   QList<int> barColumns = {});

    void setComboColumns(ComboColumns combos);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

    /// Without one, the bars are red and green by turns.
    QBrush barBrush;
    bool paintReadOnlyCheckBoxes = false;
    int intMaximum = 300;
    double doubleMaximum = 300;

signals:
    void rightClickPressed(int row);
    /// A press on an editable cell, of whatever kind.
    void cbClicked();

private:
    enum class Editor { Double, Int, Combo, Date, Default };

    Editor editorKind(const QModelIndex& index) const;
    QStringList choices(const QModelIndex& index) const;
    void paintCheckBox(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const;
    void paintNumber(QPainter* painter, QStyleOptionViewItem option, const QModelIndex& index) const;
    void paintChoice(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const;
    void paintBar(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const;
    bool handlePress(const QMouseEvent& event, QAbstractItemModel* model, const QModelIndex& index);

    QList<int> checkBoxColumns;
    QList<int> doubleColumns;
    QList<int> intColumns;
    QList<int> colorColumns;
    QList<int> dateColumns;
    QList<int> barColumns;
    QList<int> comboColumns;
    QList<QStringList> comboChoices;
    /// Guarded, because a cancelled edit ends without a word to the delegate.
    mutable QPointer<QComboBox> openComboEditor;
};
