#pragma once

#include <QByteArray>
#include <QtGlobal>
#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

class QIODevice;

namespace bmp::detail {

// A device that several sources read on several threads: one read at a time.
struct SharedDevice
{
    std::mutex mutex;
    qint64 pos = -1; // where the device reads next; -1 when unknown
};

// The file's bytes, read from a device through one bounded buffer. A file that shrinks while it is read
// only reads short; a mapping of it would fault instead.
class Source
{
public:
    Source(QIODevice& device, qint64 bufferBytes);

    // From now on the device is read through `shared`, so that siblings can read it on other threads.
    void share(SharedDevice& shared)
    {
        shared.pos = devicePos_;
        shared_ = &shared;
    }
    // What the buffer holds from offset `from` on, at most `most` bytes: a sibling started with it reads
    // what this source would, even where the file has shrunk since this source read it.
    struct Held
    {
        qint64 start = 0;
        std::vector<uchar> bytes;
    };
    Held held(qint64 from, qint64 most) const;
    // The same bytes with a buffer of its own (for a thread of its own); share() first.
    Source sibling(qint64 bufferBytes, const Held& held) const;

    // The longest span at() returns whole; what the decoder asks for at once never exceeds it.
    static constexpr qint64 minimumBuffer = 4096;
    qint64 capacity() const { return std::max<qint64>(qint64(buffer_.size()), 1); }
    qint64 size() const { return size_; }

    // The bytes from offset on, valid until the next call; available is how many. That is at least
    // min(n, size() - offset) (n <= capacity()) unless the file has shrunk since it was opened. A read
    // takes up to `ahead` bytes at once, so bytes read in order cost few calls.
    const uchar* at(qint64 offset, qint64 n, qint64 ahead, qint64& available)
    {
        uchar* buffer = buffer_.data();
        const qint64 wanted = offset;
        if (offset >= size_) {
            available = 0;
            return buffer;
        }
        const qint64 want = std::min(n, size_ - offset);
        Q_ASSERT(want <= qint64(buffer_.size()));
        if (offset >= start_ && offset + want <= start_ + length_) {
            available = start_ + length_ - offset;
            return buffer + (offset - start_);
        }
        // Keep what the buffer already holds from offset on (a row across its end), read the rest.
        qint64 kept = 0;
        if (offset >= start_ && offset < start_ + length_) {
            kept = start_ + length_ - offset;
            std::memmove(buffer, buffer + (offset - start_), size_t(kept));
        } else if (const qint64 end = start_ + length_; offset > end && offset - end < readThrough_) {
            // Read on through the gap rather than seek over it, as far as the bytes wanted still fit.
            offset = std::max(end, offset + want - qint64(buffer_.size()));
        }
        start_ = offset;
        length_ = kept;
        const qint64 skipped = wanted - offset;
        const qint64 goal
            = std::min({ qint64(buffer_.size()), std::max(skipped + want, ahead), size_ - offset });
        length_ += readDevice(start_ + length_, buffer + length_, goal - length_);
        available = std::max<qint64>(0, length_ - skipped);
        return buffer + std::min(skipped, length_);
    }

    // From now on, bytes asked for less than `gap` past what the buffer holds are reached by reading on
    // rather than by a seek: a disk reads ahead only what is read in order, and one long read costs less
    // than many short ones with seeks between. 0 (the default) always seeks.
    void readThrough(qint64 gap) { readThrough_ = gap; }

    // Up to n bytes from offset straight into dst, past the buffer; how many the file still held.
    // Safe on several threads at once once share() was called.
    qint64 readInto(qint64 offset, uchar* dst, qint64 n);

    // n bytes from offset as one array, or an empty one when the file does not hold them all.
    QByteArray bytes(qint64 offset, qint64 n);

private:
    Source() = default;
    // Up to n bytes at file offset `from` into dst: fewer where the file now ends or a read fails.
    qint64 readDevice(qint64 from, uchar* dst, qint64 n);

    QIODevice* device_ = nullptr;
    SharedDevice* shared_ = nullptr;
#ifdef Q_OS_UNIX
    int descriptor_ = -1;
#endif
    qint64 size_ = 0;
    std::vector<uchar> buffer_;
    qint64 start_ = 0; // file offset of buffer_[0]
    qint64 length_ = 0; // bytes buffer_ holds
    qint64 devicePos_ = -1; // where the device reads next; -1 when unknown
    qint64 readThrough_ = 0;
};

} // namespace bmp::detail
