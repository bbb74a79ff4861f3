#pragma once

#include <QString>
#include <QStringList>

// What the viewer takes from its command line: a file to show (as a file manager's "Open with"
// passes it, a path or a file URI) and --version. Only the first file is opened, as a drop takes the
// first; unknown options are reported, not fatal.
struct CommandLine
{
    bool version = false;
    bool help = false;
    QString file; // first path argument as given, empty when none
    QStringList unknownOptions; // for the usage line
};

// arguments as QCoreApplication::arguments() gives them, the program name first.
CommandLine parseCommandLine(const QStringList& arguments);

// The path of the file a command line's file argument names: a file URI's local path (its
// percent-encoded bytes as they are), anything else made absolute against the current folder.
QString fileToOpen(const QString& argument);

QString usageLine(const QString& program);
