#pragma once

#include <QString>
#include <QStringList>

// The system's file cache, for the benchmarks' disk-cold figures.
namespace pagecache {

// Bytes of the file the page cache holds, by mincore() (what fincore reports); -1 when unknown.
qint64 residentBytes(const QString& path);

// Drops the files from the page cache (POSIX_FADV_DONTNEED, after writing back what is dirty, which
// is never dropped); the bytes that stay resident, or -1 when a file could not be checked.
qint64 drop(const QStringList& paths);

} // namespace pagecache
