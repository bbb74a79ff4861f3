/*
 * Reads folders on pool threads and hands each result back to the thread the reader lives on. A
 * job passed to start() runs on the pool, its result is queued to the reader under the mailbox
 * lock, and deliver() checks it once more before emitting done(). The free functions hold no
 * shared state, so a job can call them from its own thread.
 */
#include "core/FolderReader.h"

#include "base/StoragePool.h"
#include "core/FileOrdering.h"
#include "platform/Drives.h"
#include "platform/Paths.h"

#include <QMetaObject>
#include <mutex>

namespace chooser {

QString openingFolder(const QString& remembered, const QString& start, const QString& driveRoot)
{
    const QString first = platform::nearestUsableFolder(start, driveRoot);
    // start is resolved first because its result is the fallback for remembered.
    return remembered.isEmpty() ? first : platform::nearestUsableFolder(remembered, first);
}

FileLines fileLinesOf(const QStringList& names, const QString& pattern)
{
    FileLines lines { pattern, filenames::matching(names, pattern), {} };
    // texts runs parallel to names: the entry at an index is the display form of the name there.
    lines.texts.reserve(lines.names.size());
    for (const QString& name : std::as_const(lines.names))
        lines.texts.append(platform::displayPath(name));
    return lines;
}

FolderReading readingOf(
    const QString& folder, std::optional<platform::FolderEntries> entries, const QString& pattern)
{
    FolderReading reading;
    if (!entries)
        return reading;
    reading.folder = folder;
    reading.subFolders = std::move(entries->subFolders);
    reading.files = std::move(entries->others);
    // Sorted before the lines are picked, since fileLinesOf does no sorting itself.
    filenames::sortForUser(reading.subFolders);
    filenames::sortForUser(reading.files);
    if (!pattern.isEmpty())
        reading.lines = fileLinesOf(reading.files, pattern);
    return reading;
}

// What a reading's thread shares with its reader: the reader, until it goes.
struct FolderReader::Mailbox
{
    std::mutex mutex;
    FolderReader* reader = nullptr;
};

FolderReader::FolderReader(QObject* parent)
    : QObject(parent)
    , mailbox_(std::make_shared<Mailbox>())
{
    mailbox_->reader = this;
}

FolderReader::~FolderReader()
{
    // Once this returns no thread posts to the reader; what one posted before goes with the object.
    const std::lock_guard<std::mutex> lock(mailbox_->mutex);
    mailbox_->reader = nullptr;
}

void FolderReader::start(Job job)
{
    wanted_.cancel();
    wanted_ = workers::programEnd().within();
    busy_ = true;
    // The job holds the mailbox, not this, because it may outlive the reader.
    workers::StoragePool::looks().start([mailbox = mailbox_, token = wanted_, job = std::move(job)] {
        FolderReading reading = job();
        // Taken only after the job has run, so the destructor never waits on a disk read, and held
        // through the post, so the reader cannot go between the check and the call.
        const std::lock_guard<std::mutex> lock(mailbox->mutex);
        if (FolderReader* reader = mailbox->reader; reader && !token.cancelled()) {
            QMetaObject::invokeMethod(
                reader, [reader, token, reading = std::move(reading)] { reader->deliver(token, reading); },
                Qt::QueuedConnection);
        }
    });
}

void FolderReader::cancel()
{
    wanted_.cancel();
    busy_ = false;
}

void FolderReader::deliver(const workers::CancelToken& reading, const FolderReading& result)
{
    // A newer reading was started, or this one cancelled, since it was posted.
    if (reading != wanted_ || reading.cancelled())
        return;
    // Cleared before the signal, so that a slot that calls start() again leaves busy_ true.
    busy_ = false;
    emit done(result);
}

} // namespace chooser
