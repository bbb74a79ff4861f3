#include "app/CommandLine.h"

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
            line.unknownOptions.append(argument);
        } else if (line.file.isEmpty()) {
            line.file = argument;
        }
    }
    return line;
}

QString usageLine(const QString& program)
{
    return QStringLiteral("usage: %1 [--version] [FILE.bmp]").arg(program);
}
