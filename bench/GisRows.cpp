/*
 * Feeds prepared rows of text to one action and checks what comes out. runAction() builds a new
 * workbench, connects a TextSource to each input pin in the order of the inputs, and counts rows
 * while the graph runs. The sources only refer to their texts, which must outlive the run.
 */
#include "GisRows.h"

#include "host/GraphRun.h"

namespace {

class TextSource : public ActionItem {
public:
    TextSource(const Texts& texts, GlobalParameters* parameters)
        : ActionItem(XMLNode::emptyNode(), parameters), texts(texts)
    {
        nInputPins = 0;
    }

    QString getName() const override { return "TextSource"; }
    ActionItem* createFromXML(XMLNode, GlobalParameters*) const override { return nullptr; }
    void setRunFunction() override
    {
        for (const QString& column : texts.columns)
            getOutputRowForOutputPin(0)->addColumn(column);
        runFunction = [](ActionItem* self) { return static_cast<TextSource*>(self)->step(); };
    }

private:
    int step()
    {
        // Returns 1 once the rows have run out, and 0 after each row handed on. An empty input
        // gives 1 at the first step.
        if (next == texts.rows.size())
            return 1;
        std::ranges::copy(texts.rows[next++], getOutputRowForOutputPin(0)->getAllColForWrite());
        setRowReadyForOutput(0);
        return 0;
    }

    const Texts& texts;
    std::size_t next = 0;
};

} // namespace

void runAction(const QString& xml, std::initializer_list<const Texts*> inputs, std::size_t rowCount)
{
    Workbench bench;
    ActionItem& action = bench.add(xml);
    int pin = 0;
    for (const Texts* texts : inputs)
        bench.graph.connect(bench.graph.add(std::make_unique<TextSource>(*texts, &bench.parameters)), action,
                            pin++);
    GraphRun run(bench.graph);
    std::size_t seen = 0;
    // A row whose last cell is missing is not counted, so it fails the check below just as a lost
    // row does.
    run.watch(action, [&](const OneRow& row) { seen += !row.isMissing(row.numberOfColumns() - 1); });
    const bool done = run.execute() == GraphRun::Outcome::Done;
    require(done && seen == rowCount, QString("%1 rows. ").arg(seen) + bench.logged.all());
}
