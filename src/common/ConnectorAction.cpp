/*
 * Holds what the actions share: icon, help, saving, the start of a run and the reporting of
 * failures. A value out of range, a refusal by the action and a caught exception all end in
 * `fail()`, whose true becomes the 1 that `init` or a step returns.
 */
#include "common/ConnectorAction.h"

#include "host/Help.h"
#include "host/Icons.h"

#include <QHash>
#include <QTextStream>

ConnectorAction::ConnectorAction(const CatalogueEntry& entry, const XMLNode& node,
                                 GlobalParameters* parameters)
    : ActionItem(node, parameters), attributes(node), entry(entry)
{
}

QPixmap ConnectorAction::getIcon(double scale) const
{
    // Static, so that actions with the same icon file share one entry, created empty on first use.
    static QHash<QString, QPixmap> icons;
    const QString resource = QString(":/QuorvelaDefaultDBConnectors/") + iconFile();
    if (resource.endsWith(".svg"))
        return renderSVG(scale, resource, icons[resource]);
    return resizeIcon(scale, QPixmap(resource), icons[resource]);
}

void ConnectorAction::showHelp() const
{
    openHelp(entry.helpPage, "");
}

void ConnectorAction::save(QTextStream& out, const QString& extraAttributes)
{
    // The calls follow the order of the element's text: the attributes leave the tag open, and
    // `saveContent` has to close it.
    saveAI(out, extraAttributes, oldestHostVersion());
    out << attributes.toXML(globalParameters);
    saveContent(out);
    freeXmlBuffer();
}

void ConnectorAction::saveContent(QTextStream& out)
{
    out << "/>\n";
}

int ConnectorAction::init()
{
    return guarded([this] {
        ActionItem::init();
        // Checked before `prepareRun`, which can therefore rely on the declared ranges.
        const QString problem = attributes.rangeProblem();
        if (problem.isEmpty())
            return prepareRun();
        return fail(QString("ERROR: %1 #%2: %3.").arg(getName()).arg(getIdx()).arg(problem));
    });
}

ActionItem* ConnectorAction::createFromXML(XMLNode node, GlobalParameters* parameters) const
{
    return entry.create(node, parameters);
}

bool ConnectorAction::fail(const QString& message)
{
    MainUI::addLog(LogError, message);
    return fail();
}

bool ConnectorAction::fail()
{
    // While failure is deferred the running state stays as it is, and only `hasError` records what
    // happened.
    if (!defersFailure)
        globalParameters->runningState = RunningState::Failed;
    hasError = true;
    return true;
}

void ConnectorAction::warn(const QString& message)
{
    MainUI::addLog(LogWarning, message);
    hasWarning = true;
}

bool ConnectorAction::failOn(const std::exception& exception)
{
    const bool isMemory = dynamic_cast<const std::bad_alloc*>(&exception);
    return fail("ERROR: " + getName() + ": " + (isMemory ? "out of memory" : exception.what()) + '.');
}
