/*
 * Turns the words after the program's name into the fields of `Arguments`, from left to right. The
 * first word picks the command, whose row in a table says which options may follow; an option
 * takes its value from the same list of words. The first problem ends the parsing and comes back
 * as text. A request for help ends it too, with `command` set to `help` and nothing returned.
 */
#include "Arguments.h"

const char* const Arguments::usage =
    "usage: quorvela-host list\n"
    "       quorvela-host run GRAPH [--set NAME=VALUE]... [--print ID] [--no-writes] [--verbose]\n"
    "       quorvela-host save GRAPH\n"
    "       quorvela-host edit GRAPH [--set NAME=VALUE]... [--action ID] [--screenshot FILE.png]\n"
    "       quorvela-host help\n";

// Opens with an empty line because `helpCommand` prints it right after `usage`. The exit statuses
// described are those of `ExitStatus`.
const char* const Arguments::help =
    "\n"
    "  list                    prints the type names of the actions\n"
    "  run                     runs the graph; the log goes to standard error\n"
    "  save                    loads the graph and writes it to standard output\n"
    "  edit                    opens the window\n"
    "  help, -h, --help        prints this\n"
    "\n"
    "  --set NAME=VALUE        gives ${NAME} a value, which is never saved\n"
    "  --print ID              writes the rows that leave that action to standard output, as CSV\n"
    "  --no-writes             asks the database writers to write nothing, writeSQLite's file included\n"
    "  --verbose               also logs information and details, beside errors and warnings\n"
    "  --action ID             starts with the panel of that action, not of the first\n"
    "  --screenshot FILE.png   saves a picture of the window and exits; needs no display. The name's ending\n"
    "                          gives the kind of picture: .png, .jpg, .bmp, ...\n"
    "\n"
    "Exit status: 0 done, perhaps with warnings; 1 the run failed or was stopped, an output could not be\n"
    "written, or there is no display; 2 bad arguments or a bad graph file.\n";

namespace {

// A command without a row is unknown, so one without options still needs an empty list. An option
// added here needs its own branch in `takeOption`, which otherwise reads it as `--set`.
const QMap<QString, QStringList> optionsOfCommands{
    {"list", {}},
    {"run", {"--set", "--print", "--no-writes", "--verbose"}},
    {"save", {}},
    {"edit", {"--set", "--action", "--screenshot"}},
};

bool asksForHelp(const QString& word)
{
    return word == "-h" || word == "--help";
}

// When `toInt` fails it gives 0, and `id` holds that all the same: only the returned text tells.
QString takeId(const QString& option, const QString& value, std::optional<int>& id)
{
    bool ok = false;
    id = value.toInt(&ok);
    return ok ? QString() : option + " takes the id of an action";
}

} // namespace

QString Arguments::parse(QStringList words)
{
    if (words.isEmpty())
        return "no command";
    command = words.takeFirst();
    if (command == "help" || asksForHelp(command)) {
        command = "help";
        return {};
    }
    if (!optionsOfCommands.contains(command))
        return QString("unknown command '%1'").arg(command);

    const bool takesGraph = command != "list";
    while (!words.isEmpty()) {
        const QString word = words.takeFirst();
        if (asksForHelp(word)) {
            command = "help";
            return {};
        }
        if (optionsOfCommands[command].contains(word)) {
            if (QString problem = takeOption(word, words); !problem.isEmpty())
                return problem;
        } else if (takesGraph && graphPath.isEmpty() && !word.startsWith('-')) {
            graphPath = word;
        } else {
            return QString("'%1' does not take '%2'").arg(command, word);
        }
    }
    return takesGraph && graphPath.isEmpty() ? QString("'%1' needs a graph file").arg(command) : QString();
}

QString Arguments::takeOption(const QString& option, QStringList& rest)
{
    if (option == "--no-writes" || option == "--verbose") {
        (option == "--verbose" ? verbose : noWrites) = true;
        return {};
    }
    if (rest.isEmpty())
        return option + " needs a value";
    const QString value = rest.takeFirst();
    if (option == "--print" || option == "--action")
        return takeId(option, value, option == "--print" ? printId : actionId);
    if (option == "--screenshot") {
        screenshotPath = value;
        // `editCommand` takes an empty path to mean that no picture is wanted, and would open the
        // window.
        return value.isEmpty() ? "--screenshot takes the name of a file" : "";
    }

    // `A=b=c` splits at the first sign into `A` and `b=c`, and `A=` gives an empty value. `=b` has
    // its sign at 0, and a word without one gives -1, so both are refused. A name given twice
    // keeps its last value.
    const int equals = value.indexOf('=');
    if (equals < 1)
        return "--set takes NAME=VALUE";
    variables.insert(value.left(equals), value.mid(equals + 1));
    return {};
}
