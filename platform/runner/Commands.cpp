#include "Commands.h"

#include "CsvPrinter.h"
#include "Terminal.h"
#include "host/GraphFile.h"
#include "host/Palette.h"
#include "window/EditWindow.h"

#include <QApplication>
#include <QDir>

#include <csignal>
#include <cstdio>

namespace {

/// While it lives, SIGINT and SIGTERM stop the run in good order. A second one ends the process.
class StopOnSignal {
public:
    explicit StopOnSignal(GlobalParameters& parameters)
    {
        target = &parameters;
        handleWith([](int) { target.load()->stop(); });
    }
    ~StopOnSignal() { handleWith(SIG_DFL); }

private:
    static void handleWith(void (*handler)(int))
    {
        struct sigaction action = {};
        action.sa_handler = handler;
        action.sa_flags = SA_RESTART | SA_RESETHAND;
        sigaction(SIGINT, &action, nullptr);
        sigaction(SIGTERM, &action, nullptr);
    }

    static inline std::atomic<GlobalParameters*> target;
};

ExitStatus flushOutput()
{
    if (std::fflush(stdout) == 0 && !std::ferror(stdout))
        return ExitDone;
    return leave(ExitFailed, "cannot write to standard output");
}

GraphRun::Outcome run(Graph& graph, ActionItem* printed, bool verbose)
{
    Terminal terminal(verbose);
    CsvPrinter printer;
    GraphRun run(graph);
    const StopOnSignal stopOnSignal(graph.parameters);
    if (Terminal::isInteractive())
        run.onProgress([&](const Progress& progress) { terminal.showProgress(progress); });
    if (printed) {
        run.watch(*printed, [&](const OneRow& row) {
            terminal.eraseProgress();
            if (!printer.print(row))
                graph.parameters.stop();
        });
    }
    return run.execute();
}

} // namespace

ExitStatus leave(ExitStatus status, const QString& message)
{
    std::fprintf(stderr, "quorvela-host: %s\n", qUtf8Printable(message.trimmed()));
    return status;
}

ExitStatus listCommand(const Palette& palette)
{
    for (const auto& prototype : palette.prototypes)
        std::puts(qUtf8Printable(prototype->getName()));
    return flushOutput();
}

ExitStatus saveCommand(Graph& graph)
{
    std::fputs(qUtf8Printable(saveGraph(graph)), stdout);
    return flushOutput();
}

ExitStatus runCommand(Graph& graph, const Arguments& arguments)
{
    ActionItem* printed = arguments.printId ? graph.find(*arguments.printId) : nullptr;
    if (arguments.printId && !printed)
        return leave(ExitBadInput, QString("--print: no action has the id %1").arg(*arguments.printId));
    graph.parameters.skipDatabaseWrites = arguments.noWrites;

    const GraphRun::Outcome outcome = run(graph, printed, arguments.verbose);
    const ExitStatus status = flushOutput();
    if (outcome == GraphRun::Outcome::Done)
        return status;
    return leave(ExitFailed, outcome == GraphRun::Outcome::Failed ? "the run failed" : "the run was stopped");
}

ExitStatus editCommand(Graph& graph, const Arguments& arguments, const QDir& startDir)
{
    const ActionItem* chosen = arguments.actionId ? graph.find(*arguments.actionId) : nullptr;
    if (arguments.actionId && !chosen)
        return leave(ExitBadInput, QString("--action: no action has the id %1").arg(*arguments.actionId));

    EditWindow window(graph, startDir.absoluteFilePath(arguments.graphPath));
    for (const QString& warning : graph.warnings)
        MainUI::addLog(LogWarning, warning);
    if (!graph.actions.empty())
        window.select(chosen ? *chosen : *graph.actions.front());
    const bool isPicture = !arguments.screenshotPath.isEmpty();
    window.setAttribute(Qt::WA_DontShowOnScreen, isPicture);
    window.show();
    if (!isPicture)
        return QApplication::exec() == 0 ? ExitDone : ExitFailed;

    QApplication::processEvents();
    window.showPendingLog();
    if (window.grab().save(startDir.absoluteFilePath(arguments.screenshotPath), "PNG"))
        return ExitDone;
    return leave(ExitFailed, QString("cannot write '%1'").arg(arguments.screenshotPath));
}
