#pragma once

#include "base/CancelToken.h"
#include "platform/Drives.h"
#include "platform/Files.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

namespace chooser {

// The lines a file list shows for a folder's names: those that match a pattern, in order, and how each
// reads. Made on the reading's thread: matching a million names would hold the GUI thread.
struct FileLines
{
    QString pattern;
    QStringList names; // the files' own, bytes and all
    QStringList texts; // shown readably
};
FileLines fileLinesOf(const QStringList& names, const QString& pattern);

// A folder as the chooser shows it, read away from the GUI thread.
struct FolderReading
{
    // The drives, when the reading was asked to find them too.
    std::optional<QList<platform::Drive>> drives;
    QString folder; // the folder read, in plain native form; empty when it cannot be browsed
    QStringList subFolders; // in the order a user expects
    QStringList files; // every other entry, in that order; the file list picks by its pattern
    FileLines lines; // what a file list with the pattern the reading was given shows of files
};

// The folder the chooser opens in: the one nearest to remembered that can be browsed (itself, or its
// nearest usable parent), else the one nearest to start, else driveRoot. Nothing remembered (the
// empty text): the one nearest to start. It looks at the disk.
QString openingFolder(const QString& remembered, const QString& start, const QString& driveRoot);

// The reading of folder from its entries, put in order, with the lines of the files that match pattern;
// none: it cannot be browsed.
FolderReading readingOf(
    const QString& folder, std::optional<platform::FolderEntries> entries, const QString& pattern = {});

// Runs the chooser's readings, one wanted at a time: starting one, or cancelling, drops the result
// of the one before. They run on the pool of quick looks that nothing joins (workers::StoragePool), so a
// folder on a dead mount holds up neither the chooser, nor its closing, nor the end of the process.
class FolderReader : public QObject
{
    Q_OBJECT
public:
    using Job = std::function<FolderReading()>;

    explicit FolderReader(QObject* parent = nullptr);
    ~FolderReader() override;

    void start(Job job);
    void cancel();
    // A reading started and neither delivered nor cancelled.
    bool busy() const { return busy_; }

signals:
    // The reading started last is done; delivered on the reader's thread.
    void done(const chooser::FolderReading& reading);

private:
    struct Mailbox;
    void deliver(const workers::CancelToken& reading, const FolderReading& result);

    std::shared_ptr<Mailbox> mailbox_;
    workers::CancelToken wanted_; // the reading started last; cancelled once it is no longer wanted
    bool busy_ = false;
};

} // namespace chooser
