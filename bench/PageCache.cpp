/*
 * Evicts files from the page cache one at a time, each measured straight afterwards by mapping it
 * and asking mincore() which of its pages are in memory.
 */
#include "PageCache.h"

#include <QFile>
#include <algorithm>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace pagecache {

qint64 residentBytes(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat st
    {
    };
    qint64 resident = -1;
    // An empty file cannot be mapped, so it gives -1 as a failure does, and drop() then returns -1
    // too.
    if (::fstat(fd, &st) == 0 && st.st_size > 0) {
        void* map = ::mmap(nullptr, size_t(st.st_size), PROT_READ, MAP_SHARED, fd, 0);
        if (map != MAP_FAILED) {
            const long page = ::sysconf(_SC_PAGESIZE);
            // One byte per page, rounded up: with 4096-byte pages a 5000-byte file has 2, and
            // counts as 8192 when both are resident.
            std::vector<unsigned char> pages(size_t((st.st_size + page - 1) / page));
            if (::mincore(map, size_t(st.st_size), pages.data()) == 0)
                resident
                    = qint64(std::count_if(pages.begin(), pages.end(), [](unsigned char p) { return p & 1; }))
                    * page;
            ::munmap(map, size_t(st.st_size));
        }
    }
    ::close(fd);
    return resident;
}

qint64 drop(const QStringList& paths)
{
    qint64 left = 0;
    for (const QString& path : paths) {
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
        // The first failure ends the work: files later in the list are not dropped.
        if (fd < 0)
            return -1;
        ::fdatasync(fd);
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
        ::close(fd);
        const qint64 resident = residentBytes(path);
        if (resident < 0)
            return -1;
        left += resident;
    }
    return left;
}

} // namespace pagecache
