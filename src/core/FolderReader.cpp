/*
 * Runs a folder-reading job on a pool thread and brings its result back to the reader's own thread
 * as the done signal. Each start takes a new ticket, and deliver emits a result only while its
 * ticket is the wanted one, so a superseded or cancelled job still runs but its result is dropped.
 * The job's thread shares the mailbox, not the reader, so the reader can be destroyed while a job
 * runs.
 */
#include "core/FolderReader.h"

#include "core/FileOrdering.h"
#include "core/UnjoinedPool.h"
#include "platform/Drives.h"

#include <QMetaObject>
#include <QThreadPool>
#include <mutex>

namespace chooser {

QString openingFolder(const QString& remembered, const QString& start, const QString& driveRoot)
{
    const QString first = platform::nearestUsableFolder(start, driveRoot);
    return remembered.isEmpty() ? first : platform::nearestUsableFolder(remembered, first);
}

FolderReading readingOf(const QString& folder, std::optional<platform::FolderEntries> entries)
{
    FolderReading reading;
    if (!entries)
        return reading;
    reading.folder = folder;
    reading.subFolders = std::move(entries->subFolders);
    reading.files = std::move(entries->others);
    filenames::sortForUser(reading.subFolders);
    filenames::sortForUser(reading.files);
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
    wanted_ = ++issued_;
    workers::UnjoinedPool::looks().start([mailbox = mailbox_, ticket = wanted_, job = std::move(job)] {
        FolderReading reading = job();
        // Taken only after the job has run, so a slow folder does not block the destructor, and
        // held until the call is queued, so the reader cannot go between the check and the post.
        const std::lock_guard<std::mutex> lock(mailbox->mutex);
        if (FolderReader* reader = mailbox->reader) {
            QMetaObject::invokeMethod(
                reader, [reader, ticket, reading = std::move(reading)] { reader->deliver(ticket, reading); },
                Qt::QueuedConnection);
        }
    });
}

void FolderReader::cancel()
{
    wanted_ = 0;
}

void FolderReader::deliver(quint64 ticket, const FolderReading& reading)
{
    // After two starts wanted_ is 2, so ticket 1 is dropped; after cancel it is 0, which matches
    // no ticket because issued_ is incremented before use.
    if (ticket != wanted_)
        return;
    wanted_ = 0;
    emit done(reading);
}

} // namespace chooser
