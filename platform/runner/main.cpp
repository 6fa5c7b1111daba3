#include "Commands.h"
#include "host/GraphFile.h"
#include "host/Locale.h"
#include "host/Palette.h"
#include "host/QuorvelaPluginInterface.h"
#include "host/StandardErrorToLog.h"
#include "window/GroupTitleStyle.h"

#include <QApplication>
#include <QDir>
#include <QPluginLoader>

#include <csignal>
#include <cstdio>

namespace {

ExitStatus execute(const Arguments& arguments, const Palette& palette)
{
    if (arguments.command == "list")
        return listCommand(palette);

    QString error;
    const std::unique_ptr<Graph> graph = loadGraph(arguments.graphPath, palette, &error);
    if (!graph)
        return leave(ExitBadInput, error);
    for (const QString& warning : graph->warnings)
        writeStandardError(warning.toUtf8() + '\n');
    graph->parameters.overrides = arguments.variables;
    const QDir startDir = QDir::current();
    QDir::setCurrent(graph->parameters.graphDir);
    if (arguments.command == "edit")
        return editCommand(*graph, arguments, startDir);
    return arguments.command == "save" ? saveCommand(*graph) : runCommand(*graph, arguments);
}

QtMessageHandler qtHandler = nullptr;

/// Drops what Qt says of its own start without a desktop session or with the offscreen platform: the user
/// can do nothing about it, and the picture is right all the same.
void dropStartUpNotes(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (message.startsWith("QStandardPaths: XDG_RUNTIME_DIR not set") ||
        message == "This plugin does not support propagateSizeHints()")
        return;
    qtHandler(type, context, message);
}

/// Null when a window is wanted and there is no display, for which Qt would abort.
std::unique_ptr<QCoreApplication> makeApplication(const Arguments& arguments, int& argc, char** argv)
{
    if (arguments.command != "edit")
        return std::make_unique<QCoreApplication>(argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        if (!arguments.screenshotPath.isEmpty())
            qputenv("QT_QPA_PLATFORM", "offscreen");
        else if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
            return nullptr;
    }
    qtHandler = qInstallMessageHandler(dropStartUpNotes);
    auto application = std::make_unique<QApplication>(argc, argv);
    QApplication::setStyle(new GroupTitleStyle);
    return application;
}

} // namespace

int main(int argc, char** argv)
{
    // A closed pipe and a file-size limit are write errors to report, not reasons to die.
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
    QCoreApplication::setOrganizationName("Vexo");

    QStringList words;
    for (int i = 1; i < argc; ++i)
        words.append(QString::fromUtf8(argv[i]));
    Arguments arguments;
    if (const QString problem = arguments.parse(words); !problem.isEmpty())
        return leave(ExitBadInput, problem + '\n' + Arguments::usage);
    if (arguments.command == "help")
        return helpCommand();

    const std::unique_ptr<QCoreApplication> application = makeApplication(arguments, argc, argv);
    if (!application)
        return leave(ExitFailed, "'edit' needs a display, or --screenshot");
    fixLocale();

    QPluginLoader loader(QCoreApplication::applicationDirPath() + "/QuorvelaDBConnectors");
    auto* plugin = qobject_cast<QuorvelaPluginInterface*>(loader.instance());
    if (!plugin)
        return leave(ExitFailed, "cannot load the plug-in: " + loader.errorString());
    return execute(arguments, Palette(*plugin));
}
