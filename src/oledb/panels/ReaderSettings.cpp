#include "oledb/panels/ReaderSettings.h"

#include "oledb/OleDBReader.h"
#include "ui_ReaderSettings.h"

ReaderSettings::ReaderSettings(QWidget* parent) : FormWidget(parent) {}

void ReaderSettings::bindTo(PanelBindings& bind, OleDBReader& action, int largestColumn, int largestBlock)
{
    ui->sbMaxColSize->setMaximum(largestColumn);
    ui->sbBufferRowSize->setMaximum(largestBlock);
    bind.numberAtApply(ui->sbMaxColSize, action.maxColSizeInByte);
    bind.numberAtApply(ui->sbBufferRowSize, action.rowSetBufferSize);
    bind.check(ui->cbVerbose, action.outputToLog).notify(Notify::Document);

    const auto hasChoice = [&action] {
        return action.job != OleDBReader::ReadFromInputAndCarry &&
               action.job != OleDBReader::ExecuteFromInput;
    };
    bind.check(ui->cbAllowNullOutput, {[=, &action] { return hasChoice() && action.allowNullOutput; },
                                       [&action](bool ticked) { action.allowNullOutput = ticked; }});
    bind.enabledWhen({ui->cbAllowNullOutput}, hasChoice);
}
