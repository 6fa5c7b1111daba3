#include "oledb/panels/OleDBReaderPanel.h"

#include "oledb/panels/TableNames.h"
#include "panelgroups/ReaderPages.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QInputDialog>

namespace {

ReaderPages::Page pageOf(int job)
{
    if (job >= OleDBReader::ReadFromInput && job <= OleDBReader::ExecuteFromInput)
        return ReaderPages::Column;
    return job == OleDBReader::ReadScripted ? ReaderPages::Script : ReaderPages::Text;
}

} // namespace

void OleDBReaderPanel::bindJob(QComboBox* jobs, ReaderPages* pages, QAbstractButton* selectTable)
{
    renameChild(pages, "pteQuery", "pteField");
    renameChild(pages, "label", "label_4");
    renameChild(pages, "label_2", "label_6");
    pages->bindTo(bind, label, reader.query, reader.javascript, reader.nMaxRunJS, reader.colSQL);
    pages->showPage(pageOf(reader.job), reader);

    setPopupWidth(jobs, 32);
    bind.combo(jobs, reader.job).then([this, pages] {
        pages->showPage(pageOf(reader.job), reader);
        MainUI::invalidate();
    });
    connect(selectTable, &QAbstractButton::clicked, this, [=, this] {
        if (const QString table = chooseTable(selectTable); !table.isEmpty()) {
            pages->typeSql(table);
            jobs->setCurrentIndex(OleDBReader::ReadTable);
        }
    });
}

QString OleDBReaderPanel::chooseTable(QWidget* parent)
{
    ComPtr<IOpenRowset> session;
    if (openSession(session))
        return {};
    const QStringList names = listOleDBTableNames(session.get(), label);
    session.reset();
    bool ok = false;
    const QString name = QInputDialog::getItem(parent, tr("Select the table"), tr("Table:"), names,
                                               std::max(names.indexOf(reader.query), 0), false, &ok);
    return ok ? name : QString();
}
