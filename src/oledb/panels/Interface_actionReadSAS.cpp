#include "common/ConnectorPanel.h"
#include "oledb/ActionReadSAS.h"
#include "ui_Interface_actionReadSAS.h"

class Interface_actionReadSAS : public ConnectorPanel {
    Q_OBJECT

public:
    Interface_actionReadSAS(QWidget* parent, ActionReadSAS& action) : ConnectorPanel(parent, action)
    {
        ui.setupUi(this);
        bind.text(ui.leSASFile, {[&action] { return action.fileName; },
                                 [&action](const QString& name) { action.fileName = name.trimmed(); }})
            .then([this, &action] {
                action.globalParameters->setDataDirRead(action.fileName);
                bind.apply();
            });
        bind.fileToRead(ui.pbBrowse, ui.leSASFile, tr("Open SAS dataset file"),
                        tr("SAS file (*.sas7bdat);; All files (*.*)"));
        bind.numberAtApply(ui.sbMaxColSize, action.maxColSizeInByte);
        bind.numberAtApply(ui.sbBufferRowSize, action.rowSetBufferSize);
    }

private:
    Ui::Interface_actionReadSASClass ui;
};

UpdateClassWidget* ActionReadSAS::createInterface(QWidget* parent)
{
    return new Interface_actionReadSAS(parent, *this);
}

#include "Interface_actionReadSAS.moc"
