#include "Commands.h"

#include "CsvPrinter.h"
#include "Terminal.h"
#include "host/ForcedExit.h"
#include "host/GraphFile.h"
#include "host/Palette.h"
#include "host/StandardErrorToLog.h"
#include "window/EditWindow.h"

#include <QApplication>
#include <QDir>
#include <QImageWriter>

#include <csignal>
#include <cstdio>
#include <cstring>

#include <stdio_ext.h>

#include <unistd.h>

namespace {

/// While it lives, SIGINT and SIGTERM stop the run in good order. An action can be caught in a library call
/// that no stop reaches: a second signal, or the end of a grace period, then ends the process with 1, once
/// the renames that put a file set in place, if any, are done. The writers stage what they write, so that
/// this leaves no half-written target. After the run a signal changes nothing: the exit status is the run's.
class StopOnSignal {
public:
    static constexpr unsigned graceSeconds = 3;

    StopOnSignal(GlobalParameters& parameters, bool showsProgress)
    {
        target = &parameters;
        stopping = false;
        erasesProgress = showsProgress;
        handle({SIGINT, SIGTERM}, [](int) {
            if (stopping.exchange(true))
                return endNow();
            target.load()->stop();
            alarm(graceSeconds);
        });
        handle({SIGALRM}, [](int) { endNow(); });
    }
    ~StopOnSignal()
    {
        // Back to the default, a signal that came now would end the process by itself. It still ends a wait
        // to write the last rows where nobody reads them: the output then fails.
        handle(
            {SIGINT, SIGTERM, SIGALRM}, [](int) {}, 0);
        alarm(0);
    }

private:
    static void handle(std::initializer_list<int> numbers, void (*handler)(int), int flags = SA_RESTART)
    {
        struct sigaction action = {};
        action.sa_handler = handler;
        action.sa_flags = flags;
        for (int number : numbers)
            sigaction(number, &action, nullptr);
    }

    static void endNow()
    {
        // The progress line, which no one erases now, would run on into the message.
        static constexpr const char* message =
            "\r\033[Kquorvela-host: stopped, without waiting for the running "
            "action\n";
        endProcessAtOnce(ExitFailed, message + (erasesProgress ? 0 : std::strlen("\r\033[K")),
                         "quorvela-host: ");
    }

    static inline std::atomic<GlobalParameters*> target;
    static inline std::atomic<bool> stopping = false;
    static inline std::atomic<bool> erasesProgress = false;
};

QStringList picturesWritten()
{
    QStringList suffixes;
    for (const QByteArray& format : QImageWriter::supportedImageFormats())
        suffixes.append(QString::fromLatin1(format));
    return suffixes;
}

ExitStatus flushOutput()
{
    if (std::fflush(stdout) == 0 && !std::ferror(stdout))
        return ExitDone;
    // What could not be written would otherwise be tried again, and waited for, at the exit.
    __fpurge(stdout);
    return leave(ExitFailed, "cannot write to standard output");
}

GraphRun::Outcome run(Graph& graph, ActionItem* printed, bool verbose)
{
    Terminal terminal(verbose);
    CsvPrinter printer;
    GraphRun run(graph);
    const StopOnSignal stopOnSignal(graph.parameters, Terminal::isInteractive());
    if (Terminal::isInteractive())
        run.onProgress([&](const Progress& progress) { terminal.showProgress(progress); });
    if (printed) {
        run.watch(
            *printed,
            [&](const OneRow& row) {
                if (!terminal.besideProgress([&] { return printer.print(row); }))
                    graph.parameters.stop();
            },
            [&](const OneRow& row) { terminal.besideProgress([&] { return printer.printHeader(row); }); });
    }
    return run.execute();
}

} // namespace

ExitStatus leave(ExitStatus status, const QString& message)
{
    writeStandardError("quorvela-host: " + message.trimmed().toUtf8() + '\n');
    return status;
}

ExitStatus helpCommand()
{
    std::fputs(Arguments::usage, stdout);
    std::fputs(Arguments::help, stdout);
    return flushOutput();
}

ExitStatus listCommand(const Palette& palette)
{
    for (const auto& prototype : palette.prototypes)
        std::puts(qUtf8Printable(prototype->getName()));
    return flushOutput();
}

ExitStatus saveCommand(Graph& graph)
{
    // Written whole: a NUL that a text might hold would end `fputs`.
    const QByteArray text = saveGraph(graph).toUtf8();
    std::fwrite(text.constData(), 1, std::size_t(text.size()), stdout);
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

    const bool isPicture = !arguments.screenshotPath.isEmpty();
    const QByteArray format = QFileInfo(arguments.screenshotPath).suffix().toLower().toLatin1();
    if (isPicture && !QImageWriter::supportedImageFormats().contains(format))
        return leave(ExitBadInput,
                     QString("--screenshot: cannot write a picture named '%1'; its name must end in "
                             "one of: .%2")
                         .arg(arguments.screenshotPath, picturesWritten().join(", .")));

    EditWindow window(graph, startDir.absoluteFilePath(arguments.graphPath));
    for (const QString& warning : graph.warnings)
        MainUI::addLog(LogWarning, warning);
    if (!graph.actions.empty())
        window.select(chosen ? *chosen : *graph.actions.front());
    window.setAttribute(Qt::WA_DontShowOnScreen, isPicture);
    window.show();
    if (!isPicture)
        return QApplication::exec() == 0 ? ExitDone : ExitFailed;

    QApplication::processEvents();
    window.showPendingLog();
    if (window.grab().save(startDir.absoluteFilePath(arguments.screenshotPath), format.constData()))
        return ExitDone;
    return leave(ExitFailed, QString("cannot write '%1'").arg(arguments.screenshotPath));
}
