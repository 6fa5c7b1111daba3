/*
 * Edits the settings of an action that reads from a database by SQL. The constructor binds the
 * fields to the action, and the mode decides most of what the rest shows: showMode picks the page
 * for the statement, and bindFailures fixes the error options that a mode leaves no choice about.
 * Some values are written as they are edited, others when the panel is applied.
 */
#include "common/ConnectorPanel.h"
#include "odbc/ActionReadODBC.h"
#include "sqlwizard/Interface_SelectTable.h"
#include "system/Encodings.h"
#include "ui_Interface_actionReadODBC.h"

namespace {

using Action = ActionReadODBC;

// Holds the encodings in two forms: a flat list of all aliases for checking a name, and one sorted
// line per encoding, its aliases joined by spaces, for the drop-down list.
struct EncodingLists {
    EncodingLists()
    {
        for (const QStringList& aliases : knownEncodings()) {
            encodingNames += aliases;
            encodingDisplayList.append(aliases.join(' '));
        }
        encodingDisplayList.sort();
    }

    QStringList encodingNames;
    QStringList encodingDisplayList;
};

} // namespace

class Interface_actionReadODBC : public ConnectorPanel {
    Q_OBJECT

public:
    Interface_actionReadODBC(QWidget* parent, ActionReadODBC& action)
        : ConnectorPanel(parent, action), action(action)
    {
        ui.setupUi(this);
        ui.groupBox->bindTo(bind, LinkGroup::ODBC, action.odbcname);
        ui.stackedWidget->bindTo(bind, "readODBC", action.sql, action.javascript, action.nMaxRunJS,
                                 action.colSQL);
        bindMode();
        bindFailures();
        bind.check(ui.cbInLog, action.inLog).notify(Notify::Document);
        bind.check(ui.cbSafeModeforBlob, action.safeModeforBlob);
        bindMemory();
        bindEncoding();
    }

private slots:
    void on_pbWizard_clicked()
    {
        if (runSqlWizard(this, action.odbcname, action.sql, action.globalParameters, false))
            bind.changed(Notify::Properties);
    }

private:
    void bindMode()
    {
        setPopupWidth(ui.cmbMode, 36);
        bind.combo(ui.cmbMode, action.mode,
                   {Action::FixedSql, Action::SplitSql, Action::FromScript, Action::FromColumn,
                    Action::FromColumnWithInput, Action::StatusOnly})
            .then([this] {
                showMode();
                MainUI::invalidate();
            });
        // The callback above serves later changes of mode, so the first page has to be shown here.
        showMode();
    }

    void showMode()
    {
        const auto page = action.readsInput()                 ? ReaderPages::Column
                          : action.mode == Action::FromScript ? ReaderPages::Script
                                                              : ReaderPages::Text;
        ui.stackedWidget->showPage(page, action);
        if (action.mode != Action::FromColumn)
            ui.pbWizard->setVisible(page == ReaderPages::Text);
    }

    /// The modes that carry the input on leave no choice here, and show what they do.
    void bindFailures()
    {
        const auto statusOnly = [this] { return action.mode == Action::StatusOnly; };
        // The lambdas copy one another and this, because the bindings call them long after
        // bindFailures has returned.
        const auto carriesInput = [=, this] {
            return statusOnly() || action.mode == Action::FromColumnWithInput;
        };
        // StatusOnly displays IgnoreErrors without writing it to abortMode, so the getter shows
        // the stored choice again in another mode.
        bind.combo(ui.cmbAbort,
                   {[=, this] { return statusOnly() ? int(Action::IgnoreErrors) : action.abortMode; },
                    [this](int index) { action.abortMode = index; }});
        bind.enabledWhen({ui.cmbAbort}, std::not_fn(statusOnly));

        // Three cases: StatusOnly shows the box ticked, FromColumnWithInput shows it unticked, and
        // the other modes show the stored value.
        bind.check(ui.cbAllowNullOutput,
                   {[=, this] { return carriesInput() ? statusOnly() : action.allowNullOutput; },
                    [this](bool ticked) { action.allowNullOutput = ticked; }})
            .notify(Notify::Nothing);
        bind.enabledWhen({ui.cbAllowNullOutput}, std::not_fn(carriesInput));
        // Applying stores what the box shows, including a value forced by the mode: StatusOnly
        // thus leaves allowNullOutput true.
        bind.onApply([this] { action.allowNullOutput = ui.cbAllowNullOutput->isChecked(); });
    }

    void bindMemory()
    {
        bind.numberAtApply(ui.spBufferRowSize, action.rowSetBufferSize);
        bind.number(ui.sbMemFactor, action.memMin);
        bind.onApply([this] {
            // The exchange stores the new value and yields the old one, so a change is announced
            // just when they differ: 20 replaced by 20 stays silent.
            if (std::exchange(action.memMin, ui.sbMemFactor->value()) != ui.sbMemFactor->value())
                bind.changed(Notify::Properties);
        });
    }

    void bindEncoding()
    {
        // Static, so the lists are built once, for the first panel, and the lambda below can use
        // them without a capture.
        static const EncodingLists lists;
        ui.cbCharEncoding->addItems(lists.encodingDisplayList);
        // A line of the list holds several aliases, of which the first is stored: "latin1
        // iso-8859-1" becomes "latin1". A typed name without a space is stored whole.
        bind.text(ui.cbCharEncoding,
                  {[this] { return action.encoding; },
                   [this](const QString& names) { action.encoding = names.section(' ', 0, 0); }});
        bind.dependent([this] {
            // Accepts every alias in either case, not just the first of its line.
            const bool isKnown = lists.encodingNames.contains(action.encoding, Qt::CaseInsensitive);
            ui.lblEncodingOk->setText(isKnown ? "Encoding OK" : "Encoding Error");
        });
        bind.check(ui.cbUseUTF16, action.useUTF16);
        bind.check(ui.cbIconvDiscardUnconvertible, action.discardUnconvertible);
        bind.enabledWhen({ui.label_10, ui.cbCharEncoding, ui.cbIconvDiscardUnconvertible, ui.lblEncodingOk},
                         [this] { return !action.useUTF16; });
    }

    ActionReadODBC& action;
    Ui::Interface_actionODBCClass ui;
};

UpdateClassWidget* ActionReadODBC::createInterface(QWidget* parent)
{
    return new Interface_actionReadODBC(parent, *this);
}

#include "Interface_actionReadODBC.moc"
