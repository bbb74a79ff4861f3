/*
 * Reads a device's bytes at given offsets, through a buffer or straight into the caller's memory.
 * Buffered requests go through at(), which refills by readDevice(); that seeks and reads under the
 * shared lock, or goes to readInto() when the source is shared and has a descriptor. Without a
 * descriptor readInto() falls back to readDevice(), so the two never call each other in a loop.
 * Siblings share the device and its lock but each fills its own buffer.
 */
#include "decoder/detail/Source.h"

#include <QFile>
#include <QIODevice>
#ifdef Q_OS_UNIX
#include <cerrno>
#include <unistd.h>
#endif

namespace bmp::detail {

Source::Source(QIODevice& device, qint64 bufferBytes)
    : device_(&device)
    , size_(std::max<qint64>(0, device.size()))
    , buffer_(size_t(std::min(size_, std::max<qint64>(bufferBytes, minimumBuffer))))
    , devicePos_(device.pos())
{
#ifdef Q_OS_UNIX
    // A file's descriptor reads at an offset without moving the file position, so the threads
    // that read bands of it need not take turns.
    if (auto* file = qobject_cast<QFile*>(&device))
        descriptor_ = file->handle();
#endif
}

Source::Held Source::held(qint64 from, qint64 most) const
{
    Held h;
    // An offset outside the buffer gives an empty Held, and a sibling started with it reads from
    // the device at first use.
    if (from >= start_ && from < start_ + length_) {
        h.start = from;
        const uchar* begin = buffer_.data() + (from - start_);
        h.bytes.assign(begin, begin + std::min(start_ + length_ - from, most));
    }
    return h;
}

Source Source::sibling(qint64 bufferBytes, const Held& held) const
{
    Q_ASSERT(shared_);
    Source other;
    other.device_ = device_;
    other.shared_ = shared_;
    other.size_ = size_;
#ifdef Q_OS_UNIX
    other.descriptor_ = descriptor_;
#endif
    other.buffer_.resize(size_t(std::min(size_, std::max<qint64>(bufferBytes, minimumBuffer))));
    const size_t kept = std::min(held.bytes.size(), other.buffer_.size());
    std::copy(held.bytes.begin(), held.bytes.begin() + qsizetype(kept), other.buffer_.begin());
    other.start_ = held.start;
    other.length_ = qint64(kept);
    return other;
}

qint64 Source::readInto(qint64 offset, uchar* dst, qint64 n)
{
    // Negative when offset lies past the end; both paths below then read nothing and return 0.
    n = std::min(n, size_ - offset);
#ifdef Q_OS_UNIX
    if (descriptor_ >= 0) {
        qint64 done = 0;
        while (done < n) {
            const ssize_t got = ::pread(descriptor_, dst + done, size_t(n - done), off_t(offset + done));
            // A signal interrupted the call before any byte came, so it is tried again; 0 means
            // the file ends here.
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                break;
            done += got;
        }
        return done;
    }
#endif
    return readDevice(offset, dst, n);
}

QByteArray Source::bytes(qint64 offset, qint64 n)
{
    // Compared with size_ - n because offset + n could overflow.
    if (n <= 0 || offset < 0 || offset > size_ - n)
        return {};
    QByteArray out;
    out.reserve(qsizetype(n));
    while (out.size() < n) {
        // With a 4096-byte buffer, 10000 bytes come as 4096, 4096 and 1808.
        const qint64 part = std::min(n - out.size(), capacity());
        qint64 available = 0;
        const uchar* p = at(offset + out.size(), part, 0, available);
        if (available < part)
            return {};
        out.append(reinterpret_cast<const char*>(p), qsizetype(part));
    }
    return out;
}

qint64 Source::readDevice(qint64 from, uchar* dst, qint64 n)
{
    if (n <= 0)
        return 0;
#ifdef Q_OS_UNIX
    // Shared: positioned reads, so that siblings on other threads need not take turns.
    if (shared_ && descriptor_ >= 0)
        return readInto(from, dst, n);
#endif
    std::unique_lock<std::mutex> lock;
    if (shared_) {
        lock = std::unique_lock<std::mutex>(shared_->mutex);
        // A sibling may have moved the device since this source last read, so the position is
        // taken and written back under the lock.
        devicePos_ = shared_->pos;
    }
    if (devicePos_ != from) {
        // Unknown until the seek succeeds: a failed one skips the loop, returns 0 and makes the
        // next call seek again.
        devicePos_ = -1;
        if (device_->seek(from))
            devicePos_ = from;
    }
    qint64 done = 0;
    while (devicePos_ >= 0 && done < n) {
        const qint64 got = device_->read(reinterpret_cast<char*>(dst + done), n - done);
        if (got <= 0)
            break;
        done += got;
        devicePos_ += got;
    }
    if (shared_)
        shared_->pos = devicePos_;
    return done;
}

} // namespace bmp::detail
