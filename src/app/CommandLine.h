#pragma once

#include <QString>
#include <QStringList>

// What the viewer takes from its command line: a file to show (as a file manager's "Open with"
// passes it) and --version. Extra paths are ignored; unknown options are reported, not fatal.
struct CommandLine
{
    bool version = false;
    bool help = false;
    QString file; // first path argument, empty when none
    QStringList unknownOptions; // for the usage line
};

// arguments as QCoreApplication::arguments() gives them, the program name first.
CommandLine parseCommandLine(const QStringList& arguments);

QString usageLine(const QString& program);
