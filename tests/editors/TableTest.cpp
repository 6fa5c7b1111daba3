/*
 * Exercises table cells, sorting, copying and row selection in views that are really shown. One
 * fixture gives the delegate a column for each kind of cell and works through clicks, keys and
 * grabbed pixels; the other puts a sort proxy between model and table, so results follow the order
 * on screen. The expected pixel positions depend on the section width of 100 and the hidden grid.
 * The last test needs just a plain view.
 */
#include "editors/EnhancedTableDelegate.h"
#include "editors/ItemViews.h"
#include "editors/MySimpleTable.h"
#include "support/Answers.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QColorDialog>
#include <QDateTimeEdit>
#include <QHeaderView>
#include <QSignalSpy>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QTest>

using testing::ElementsAre;

namespace {

class Delegate : public testing::Test {
protected:
    // The values are the column numbers, and the last one sizes the model. Plain is given to the
    // delegate in no list, so it shows the default editing.
    enum Column { CheckBox, Double, Int, Combo, Color, Date, Bar, Plain, ColumnCount };

    Delegate()
    {
        view.setModel(&model);
        view.setItemDelegate(&delegate);
        view.setShowGrid(false);
        view.horizontalHeader()->setDefaultSectionSize(100);
        view.resize(900, 200);
        view.show();
        QApplication::processEvents();
    }

    QModelIndex cell(int column, int row = 0) const { return model.index(row, column); }
    QImage picture(const QModelIndex& index) const
    {
        return view.viewport()->grab(view.visualRect(index)).toImage();
    }

    void click(const QModelIndex& index, Qt::MouseButton button = Qt::LeftButton) const
    {
        QTest::mouseClick(view.viewport(), button, {}, view.visualRect(index).center());
    }

    /// Opens the cell's editor, presses a key in it and then Return.
    QVariant edit(int column, Qt::Key key)
    {
        view.edit(cell(column));
        QWidget* editor = view.indexWidget(cell(column));
        QTest::keyClick(editor, key);
        QTest::keyClick(editor, Qt::Key_Return);
        // Qt's delegates handle Return partly through queued calls, so the model may not hold the
        // new value until the events have run.
        QApplication::processEvents();
        return cell(column).data();
    }

    QStandardItemModel model{2, ColumnCount};
    EnhancedTableDelegate delegate{{CheckBox}, {Double}, {Int}, {{Combo}, {{"a", "b", "c"}}},
                                   {Color},    {Date},   {Bar}};
    QTableView view;
};

class SimpleTable : public testing::Test {
protected:
    SimpleTable()
    {
        // The tab inside the first row's last cell is there for the copying test, where it must
        // not pass for a column separator.
        for (const QString row : {"b,2,x\ty", "c,1,z", "a,3,w"}) {
            QList<QStandardItem*> items;
            for (const QString& text : row.split(','))
                items << new QStandardItem(text);
            model.appendRow(items);
        }
        proxy.setSourceModel(&model);
        table.setModel(&proxy);
        table.resize(500, 200);
        table.show();
        QApplication::processEvents();
    }

    /// Gives the first column afterwards.
    QString clickHeader(int column)
    {
        const QHeaderView* header = table.horizontalHeader();
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, {header->sectionPosition(column) + 30, 8});
        // The first column spells the row order: "bca" is the model's own, "abc" ascending.
        QString order;
        for (int row = 0; row < proxy.rowCount(); ++row)
            order += proxy.index(row, 0).data().toString();
        return order;
    }

    QString copy(const std::vector<std::pair<int, int>>& cells)
    {
        table.clearSelection();
        // Cells are added one by one, so a selection may have gaps. If nothing is copied, the
        // clipboard keeps its earlier text and that is returned.
        for (const auto& [row, column] : cells)
            table.selectionModel()->select(proxy.index(row, column), QItemSelectionModel::Select);
        QTest::keyClick(&table, Qt::Key_C, Qt::ControlModifier);
        return QApplication::clipboard()->text();
    }

    // Model, proxy and table are destroyed in reverse order, so the view goes before the data it
    // shows.
    QStandardItemModel model;
    QSortFilterProxyModel proxy;
    MySimpleTable table;
};

} // namespace

TEST_F(Delegate, EditsEachKindWithItsOwnEditor)
{
    // The number editors stop at 300: one step up from there changes nothing, and 1e300 is cut to
    // 300 before the step down gives 299. An integer cell drops the fraction, 7.9 to 7, then steps
    // to 8. The combo box stores the index, not the text, and text dates are read with the day
    // first.
    const struct {
        Column column;
        QVariant before;
        Qt::Key key;
        QVariant after;
    } cases[] = {
        {Double, "1.5", Qt::Key_Up, 2.5},
        {Double, 300, Qt::Key_Up, 300.0},
        {Int, "7.9", Qt::Key_Up, 8},
        {Int, 1e300, Qt::Key_Down, 299},
        {Combo, 1.7, Qt::Key_Down, 2},
        {Date, "05/3/2024", Qt::Key_Up, QDate(2024, 3, 6)},
        {Date, QDate(2024, 3, 6), Qt::Key_Up, QDate(2024, 3, 7)},
        {Plain, "old", Qt::Key_X, "x"},
    };
    for (const auto& [column, before, key, after] : cases) {
        model.setData(cell(column), before);
        const QVariant stored = edit(column, key);
        EXPECT_EQ(stored.toString(), after.toString()) << before.toString();
        // The text alone would not tell the integer 300 from the double that the editor stores.
        EXPECT_EQ(stored.type(), after.type());
    }
}

TEST_F(Delegate, AClickTogglesAnEditableCheckBox)
{
    const QSignalSpy clicks(&delegate, &EnhancedTableDelegate::cbClicked);
    const QSignalSpy rightClicks(&delegate, &EnhancedTableDelegate::rightClickPressed);
    // A cell without data paints no box; this picture is the measure for the read-only cell below.
    const QImage empty = picture(cell(CheckBox));
    model.setData(cell(CheckBox), false);
    const QImage unchecked = picture(cell(CheckBox));
    EXPECT_NE(unchecked, empty);

    model.item(0, CheckBox)->setEditable(false);
    EXPECT_EQ(picture(cell(CheckBox)), empty);
    click(cell(CheckBox));
    EXPECT_EQ(cell(CheckBox).data(), false);

    model.item(0, CheckBox)->setEditable(true);
    click(cell(CheckBox));
    // A right click reports its row and leaves the value unset.
    click(cell(CheckBox, 1), Qt::RightButton);
    EXPECT_EQ(cell(CheckBox).data(), true);
    EXPECT_FALSE(cell(CheckBox, 1).data().isValid());
    // Just the click on the editable cell was signalled, not the earlier one on the read-only
    // cell.
    EXPECT_EQ(clicks.size(), 1);
    EXPECT_EQ(rightClicks, QList<QVariantList>{{1}});
}

TEST_F(Delegate, AReleaseDropsTheListOfTheComboBoxWhileThereIsOne)
{
    const auto release = [&] {
        QMouseEvent event(QEvent::MouseButtonRelease, {}, Qt::LeftButton, {}, {});
        return delegate.editorEvent(&event, &model, {}, cell(Combo));
    };
    view.edit(cell(Combo));
    auto* box = view.findChild<QComboBox*>();
    EXPECT_TRUE(release());
    EXPECT_TRUE(box->view()->isVisible());

    box->hidePopup();
    QTest::keyClick(box, Qt::Key_Escape);
    // Closing an editor only schedules its deletion. This carries it out at once, so the next
    // release finds the box gone and must not touch it.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_FALSE(view.findChild<QComboBox*>());
    EXPECT_TRUE(release());
}

TEST_F(Delegate, AColourCellShowsAndAsksForItsColour)
{
    model.setData(cell(Color), QColor(Qt::cyan));
    // The cell paints its display value, but the dialog starts from this one. Accepting it
    // unchanged therefore stores this number, alpha included, in place of cyan.
    model.setData(cell(Color), int(0x80112233), Qt::UserRole);
    EXPECT_EQ(picture(cell(Color)).pixelColor(50, 10), Qt::cyan);

    Answers answers;
    answers.cancel();
    click(cell(Color));
    EXPECT_EQ(cell(Color).data(), QColor(Qt::cyan));
    answers.press("OK");
    click(cell(Color));
    EXPECT_EQ(cell(Color).data(), int(0x80112233));
}

// The scale is 60 pixels wide and starts at 35. From -10 to 10 each unit takes 3 pixels and zero
// lies at 65, so 5 fills 65 to 80 and -5 fills 50 to 65. A range of zero width draws no bar,
// giving -1 and 0.
TEST_F(Delegate, BarsRunFromZeroToTheValue)
{
    const struct {
        int row;
        double minimum, maximum, value;
        int left, width;
    } cases[] = {
        {0, 0, 10, 5, 35, 30}, {1, -10, 10, -5, 50, 15}, {0, -10, 10, 5, 65, 15}, {0, 3, 3, 3, -1, 0}};
    for (const auto& [row, minimum, maximum, value, left, width] : cases) {
        model.setItemData(cell(Bar, row),
                          {{Qt::DisplayRole, value}, {Qt::UserRole, minimum}, {Qt::UserRole + 1, maximum}});
        const QImage image = picture(cell(Bar, row));
        QString bar;
        // Reads one line of pixels at mid height; the bar is expected in green in the second row
        // and in red in the first.
        for (int x = 0; x < image.width(); ++x)
            bar += image.pixelColor(x, image.height() / 2) == (row ? Qt::green : Qt::red) ? '#' : '.';
        EXPECT_EQ(std::pair(bar.indexOf('#'), bar.count('#')), std::pair(left, width)) << bar;
    }
}

// The cycle is ascending, descending, then the model's order, and the table keeps one cycle for
// its columns together. The click on column 2 therefore sorts downwards at once: z, x, w gives
// "cba".
TEST_F(SimpleTable, HeaderClicksCycleThroughTheOrders)
{
    EXPECT_EQ(clickHeader(0), "abc");
    EXPECT_EQ(clickHeader(0), "cba");
    EXPECT_EQ(clickHeader(0), "bca");
    EXPECT_EQ(clickHeader(1), "cba");
    EXPECT_EQ(clickHeader(2), "cba") << "another column goes on with the cycle";
    EXPECT_EQ(clickHeader(1), "bca");
    EXPECT_EQ(clickHeader(0), "abc");
    table.setSortable(false);
    EXPECT_EQ(clickHeader(0), "abc");
}

TEST_F(SimpleTable, CopiesTheFirstBlockAndKnowsNoOtherKeys)
{
    EXPECT_EQ(copy({{1, 1}}), "1");
    // With nothing selected the clipboard is left alone and still holds the 1 from before.
    EXPECT_EQ(copy({}), "1");
    // Row 1 is missing between the two cells, so the block ends after the first row.
    EXPECT_EQ(copy({{0, 0}, {2, 0}}), "b");
    // The first row's columns, 1 and 2, apply to the adjoining row as well, so row 1 gives "1" and
    // "z" although its column 0 was selected. The tab within a cell becomes a blank.
    EXPECT_EQ(copy({{0, 1}, {0, 2}, {1, 0}}), "2\tx y\n1\tz");

    table.setCurrentIndex(proxy.index(0, 0));
    QTest::keyClick(&table, Qt::Key_Down);
    // The arrow key does not move the current cell, whereas Ctrl+A does select the rows.
    EXPECT_EQ(table.currentIndex().row(), 0);
    QTest::keyClick(&table, Qt::Key_A, Qt::ControlModifier);
    EXPECT_THAT(getSelectedRows(&table), ElementsAre(0, 1, 2));
}

TEST(ItemViews, SelectAndListWholeRows)
{
    QStandardItemModel model(12, 3);
    QTableView view;
    view.setModel(&model);
    EXPECT_THAT(getSelectedRows(&view), ElementsAre());
    view.selectionModel()->setCurrentIndex(model.index(5, 1), QItemSelectionModel::NoUpdate);
    // With no selection the row of the current cell stands in, although that cell is not selected.
    EXPECT_THAT(getSelectedRows(&view), ElementsAre(5));

    selectRows(&view, {2, 3, 4, 7, 9, 10});
    // Neighbouring rows are joined into one range each: 2 to 4, 7, and 9 to 10.
    EXPECT_EQ(view.selectionModel()->selection().size(), 3);
    selectRows(&view, {0});
    // The new row is added to the six chosen before, and the current cell stays where it was.
    EXPECT_EQ(view.selectionModel()->selectedRows().size(), 7);
    EXPECT_THAT(getSelectedRows(&view), ElementsAre(0, 2, 3, 4, 7, 9, 10));
    EXPECT_EQ(view.currentIndex().row(), 5);
}
