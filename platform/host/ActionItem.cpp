/*
 * Moves rows through a graph of actions by pulling: an action asks for a row on an input pin, and
 * that runs steps of the action wired there until one makes a row ready. Those steps may pull from
 * their own inputs in turn. Each step runs inside a Call, which attributes log lines and progress
 * to the action whose code is running. Failure is shared through the running state in the
 * parameters, which the pulling loop tests before each step.
 */
#include "host/ActionItem.h"

#include "host/MainUI.h"
#include "host/Secrets.h"

#include <QDateTime>
#include <QPixmap>
#include <QTextStream>

#include <utility>

namespace {

// One per thread, so a run on its own thread does not change who speaks on another.
thread_local const ActionItem* speakingAction = nullptr;

} // namespace

// Keeps the former speaker, so scopes nest: when B's step pulls from A, A speaks until its step
// returns, then B again. Scopes must end in reverse order of their start.
SpeakingAction::SpeakingAction(const ActionItem* action) : previous(std::exchange(speakingAction, action)) {}

SpeakingAction::~SpeakingAction()
{
    speakingAction = previous;
}

const ActionItem* SpeakingAction::current()
{
    return speakingAction;
}

void ActionItem::Call::forgetPhase()
{
    // Reached only with an activity set, since the destructor of Call tests it first.
    action.flow.namedPhase = false;
    action.flow.activity->forget(&action);
}

ActionItem::ActionItem(XMLNode node, GlobalParameters* parameters)
    : globalParameters(parameters), id(xmltoi(node.getAttribute("id"), 0))
{
}

QPixmap ActionItem::getIcon(double) const
{
    return {};
}

QDateTime ActionItem::getHDTime() const
{
    return {};
}

ActionItem* ActionItem::clone()
{
    QString xml;
    QTextStream out(&xml);
    save(out, {});
    // The copy goes through XML, so it holds just what `save` writes, including the same id. State
    // that is not saved is lost.
    return createFromXML(XMLNode::parseString(xml.toUtf8()), globalParameters);
}

void ActionItem::save(QTextStream& out, const QString& extraAttributes)
{
    saveAI(out, extraAttributes, hostVersion);
    out << "/>\n";
}

void ActionItem::saveAI(QTextStream& out, const QString& extraAttributes, double oldestHostVersion) const
{
    out << '<' << getName() << " id='" << id << "' minVersion='" << shortestText(oldestHostVersion) << '\''
        << extraAttributes;
}

double ActionItem::computeCompletion()
{
    // The default passes the question up along pin 0 until an action answers for itself or has no
    // wire, which gives -1.
    ActionItem* source = getActionItemOnInPin(0);
    return source ? source->completion() : -1.0;
}

int ActionItem::fullTableRequiredToComputeMetas(int, bool* required)
{
    *required = false;
    return 0;
}

QString ActionItem::label() const
{
    return getName() + " #" + QString::number(id);
}

QString ActionItem::expandString(const QString& text) const
{
    return globalParameters ? globalParameters->expandString2(text) : text;
}

QString ActionItem::expandFile(const QString& fileName) const
{
    return globalParameters ? globalParameters->expandFile(fileName) : fileName;
}

QString ActionItem::expandDataString(const QString& text) const
{
    return globalParameters ? globalParameters->expandDataString(text) : text;
}

QString ActionItem::expandDataFile(const QString& fileName) const
{
    return globalParameters ? globalParameters->expandDataFile(fileName) : fileName;
}

OneRow* ActionItem::getNextRowFromInPin(int pin)
{
    if (ActionItem* source = getActionItemOnInPin(pin)) {
        flow.hasPulled = true;
        return source->produceRow();
    }
    // After a stop or a failure the null is expected, so no further error is logged.
    if (isRunning())
        failRun(QString("nothing is wired to its input pin %1").arg(pin));
    return nullptr;
}

const PinOutMetaData* ActionItem::columnsOnInPin(int pin) const
{
    const ActionItem* source = getActionItemOnInPin(pin);
    return source ? &source->outputRow.metaData() : nullptr;
}

void ActionItem::takeColumnsOfInPin(int pin)
{
    // Columns that the output already has are kept.
    if (const PinOutMetaData* columns = columnsOnInPin(pin); columns && outputRow.numberOfColumns() == 0)
        outputRow.copyMeta(*columns);
}

OneRow* ActionItem::produceRow()
{
    // A step may return 0 without a row, so stepping goes on until one is ready. Once ended, the
    // action is not stepped again and further pulls give null.
    while (!flow.ended && isRunning()) {
        rowReady = false;
        flow.hasStepped = true;
        {
            // The inner block ends the call before completion is sampled and the row is handed on,
            // so that work no longer counts as the action's own.
            const Call call(*this);
            flow.ended = runFunction(this) != 0;
        }
        if (flow.ended && hasError)
            globalParameters->runningState = RunningState::Failed;
        if (flow.activity)
            flow.activity->sampleCompletion();
        // The last step may make a row ready and end at once: that row still leaves, and the next
        // pull gives null.
        if (rowReady && isRunning() && keepsItsColumns()) {
            ++flow.rowCount;
            if (flow.activity)
                flow.activity->handedOn(flow.rowCount);
            if (flow.tap)
                flow.tap(outputRow);
            return &outputRow;
        }
    }
    return nullptr;
}

void ActionItem::namePhase(const QString& phase)
{
    if (!flow.activity)
        return;
    // The phase text may contain secrets, so they are masked before it goes to the progress line.
    flow.activity->name(this, withKeptSecretsMasked(phase));
    flow.namedPhase = true;
}

bool ActionItem::keepsItsColumns()
{
    if (!flow.isConsumed)
        return true;
    // The first row fixes the columns that later rows are compared with.
    if (flow.rowCount == 0)
        flow.columns = outputRow.metaData();
    if (flow.columns.hasColumnsOf(outputRow.metaData()))
        return true;
    // The count covers rows already handed on: "after row 3" means that the fourth differed.
    failRun(QString("its columns changed after row %1").arg(flow.rowCount));
    return false;
}

void ActionItem::failRun(const QString& reason)
{
    // The host's own message, which names the action itself.
    const SpeakingAction host(nullptr);
    MainUI::addLog(LogError, "ERROR: " + label() + ": " + reason + '.');
    hasError = true;
    globalParameters->runningState = RunningState::Failed;
}
