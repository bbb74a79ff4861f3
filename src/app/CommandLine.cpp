/*
 * One pass sorts the arguments into flags, a file and unknown options; the file stays as typed
 * until fileToOpen makes it an absolute path.
 */
#include "app/CommandLine.h"

#include "platform/Files.h"
#include "platform/Paths.h"

CommandLine parseCommandLine(const QStringList& arguments)
{
    CommandLine line;
    bool optionsEnded = false;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        if (!optionsEnded && argument == QLatin1String("--")) {
            optionsEnded = true;
        } else if (!optionsEnded && argument == QLatin1String("--version")) {
            line.version = true;
        } else if (!optionsEnded
            && (argument == QLatin1String("--help") || argument == QLatin1String("-h"))) {
            line.help = true;
        } else if (!optionsEnded && argument.startsWith(QLatin1Char('-')) && argument.size() > 1) {
            // A lone "-" is too short to land here and counts as a file, as does "-x.bmp" after
            // "--".
            line.unknownOptions.append(argument);
        } else if (line.file.isEmpty()) {
            // An empty argument leaves this empty, so a later one can still fill it.
            line.file = argument;
        }
    }
    return line;
}

QString fileToOpen(const QString& argument)
{
    if (argument.isEmpty())
        return {};
    // Empty here means the argument is taken as a plain path.
    const QString fromUri = platform::localFilePathOfUri(argument);
    return platform::absolutePath(fromUri.isEmpty() ? argument : fromUri);
}

QString usageLine(const QString& program)
{
    return QStringLiteral("usage: %1 [--version] [--help] [FILE.bmp | file:///path/FILE.bmp] "
                          "(only the first file is opened)")
        .arg(program);
}
