#pragma once

#include "host/ActionItem.h"
#include "host/RowBuffer.h"
#include "support/Table.h"

/// What an input does after its last row.
enum class Ending { Normal, Failure, Stop };

struct Input {
    Input(Table table, Ending ending = Ending::Normal) : table(std::move(table)), ending(ending) {}

    Table table;
    Ending ending;
    SortInfos sortInfos; ///< what the rows are declared to be sorted by
};

/// An action that hands on the rows of a table. It frees each row's cells at its next step, so that
/// AddressSanitizer catches a consumer that keeps them.
class TableSource : public ActionItem {
public:
    TableSource(Input input, GlobalParameters* parameters);

    QString getName() const override { return "TableSource"; }
    int init() override;
    void setRunFunction() override;
    bool hasSideEffects() const override { return false; }
    double computeCompletion() override;
    ActionItem* createFromXML(XMLNode, GlobalParameters*) const override { return nullptr; }

    Input input;

private:
    int step();

    std::size_t next = 0;
    RowBuffer cells;
};
