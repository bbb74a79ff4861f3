#pragma once

#include <QDir>
#include <QFile>
#include <QString>

namespace bench {

// The settings a user has after some use (a run that opens a file stores its folder), written afresh
// under home so that each run of the viewer starts from them. False when they cannot be written.
inline bool resetViewerSettings(const QString& home)
{
    const QString folder = home + QStringLiteral("/config/Pikomiru");
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    QFile settings(folder + QStringLiteral("/Pikomiru.conf"));
    return settings.open(QIODevice::WriteOnly)
        && settings.write("[Setting]\nFolder=/tmp/\nPreview=Off\nTarget=Image\n") >= 0;
}

} // namespace bench
