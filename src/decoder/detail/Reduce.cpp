#include "decoder/detail/Reduce.h"

#include "decoder/BandPipeline.h"
#include "decoder/detail/Bands.h"
#include "decoder/detail/Embedded.h"
#include "decoder/detail/RowConverter.h"
#include "decoder/detail/RowConverterSimd.h"
#include "decoder/detail/RunLength.h"
#include "decoder/detail/Source.h"

#include <algorithm>
#include <atomic>
#include <vector>

namespace bmp::detail {
namespace {

// The box filter of a reduction: over the columns, every source pixel; over the rows, up to four rows
// sampled evenly within each output row's span, so a thumbnail reads only a fraction of a large file.
class ReducePlan
{
public:
    ReducePlan(qint64 srcW, qint64 srcH, int dstW, int dstH)
        : dstW_(dstW)
        , colStart_(size_t(dstW) + 1)
        , firstSample_(size_t(dstH) + 1)
    {
        for (int i = 0; i <= dstW; ++i)
            colStart_[size_t(i)] = int(srcW * i / dstW);
        for (int oy = 0; oy < dstH; ++oy) {
            firstSample_[size_t(oy)] = int(samples_.size());
            const qint64 y0 = srcH * oy / dstH;
            const qint64 span = std::max<qint64>(1, srcH * (oy + 1) / dstH - y0);
            const int samples = int(std::min<qint64>(span, 4));
            for (int k = 0; k < samples; ++k)
                samples_.push_back({ y0 + (2 * k + 1) * span / (2 * samples), oy });
        }
        firstSample_[size_t(dstH)] = int(samples_.size());
        // The vector sums only on spans wide enough for them: on narrow ones the scalar loop is faster
        // (measured).
        if (srcW >= qint64(minimumVectorSpan) * dstW) {
            const RowKernels& kernels = rowKernels(rowPath());
            sumSpans32_ = kernels.sumSpans32;
            sumSpans888_ = kernels.sumSpans888;
        }
    }

    struct Sample
    {
        qint64 y;
        int oy;
    };
    // Every sampled row, top to bottom, with the output row it counts for.
    const std::vector<Sample>& samples() const { return samples_; }
    // The samples of output row oy: indices [first, end) into samples().
    int firstSample(int oy) const { return firstSample_[size_t(oy)]; }
    int endSample(int oy) const { return firstSample_[size_t(oy) + 1]; }

    // Adds a source row to an output row's sums (alpha, red, green, blue per output pixel).
    void add(const QRgb* row, quint64* sums) const
    {
        if (sumSpans32_) {
            sumSpans32_(row, colStart_.data(), dstW_, sums);
            return;
        }
        for (int ox = 0; ox < dstW_; ++ox) {
            quint64 a = 0, r = 0, g = 0, b = 0;
            for (int x = colStart_[size_t(ox)]; x < colStart_[size_t(ox) + 1]; ++x) {
                const QRgb c = row[x];
                a += qAlpha(c);
                r += qRed(c);
                g += qGreen(c);
                b += qBlue(c);
            }
            quint64* acc = sums + size_t(ox) * 4;
            acc[0] += a;
            acc[1] += r;
            acc[2] += g;
            acc[3] += b;
        }
    }
    // The same for a row of three-byte pixels, red first, all opaque.
    void add888(const uchar* row, quint64* sums) const
    {
        if (sumSpans888_) {
            sumSpans888_(row, colStart_.back(), colStart_.data(), dstW_, sums);
            return;
        }
        for (int ox = 0; ox < dstW_; ++ox) {
            const int first = colStart_[size_t(ox)], end = colStart_[size_t(ox) + 1];
            quint64 r = 0, g = 0, b = 0;
            for (const uchar* p = row + size_t(first) * 3; p < row + size_t(end) * 3; p += 3) {
                r += p[0];
                g += p[1];
                b += p[2];
            }
            quint64* acc = sums + size_t(ox) * 4;
            acc[0] += quint64(end - first) * 255;
            acc[1] += r;
            acc[2] += g;
            acc[3] += b;
        }
    }

    // The averages of `rows` added rows.
    void store(const quint64* sums, int rows, QRgb* dst) const
    {
        for (int ox = 0; ox < dstW_; ++ox) {
            const quint64 count = quint64(colStart_[size_t(ox) + 1] - colStart_[size_t(ox)]) * quint64(rows);
            const quint64* acc = sums + size_t(ox) * 4;
            auto avg = [count](quint64 v) { return int((v + count / 2) / count); };
            dst[ox] = qRgba(avg(acc[1]), avg(acc[2]), avg(acc[3]), avg(acc[0]));
        }
    }

private:
    static constexpr int minimumVectorSpan = 16;

    int dstW_;
    std::vector<int> colStart_;
    std::vector<int> firstSample_;
    std::vector<Sample> samples_;
    decltype(RowKernels::sumSpans32) sumSpans32_ = nullptr;
    decltype(RowKernels::sumSpans888) sumSpans888_ = nullptr;
};

// A reduction fed with rows in one direction (top to bottom or bottom to top); rows that are not
// sampled are passed over. Scratch: one output row of sums.
class Reducer
{
public:
    Reducer(qint64 srcW, qint64 srcH, int dstW, int dstH, bool alpha, bool topToBottom)
        : plan_(srcW, srcH, dstW, dstH)
        , topToBottom_(topToBottom)
        , out_(allocatePicture(dstW, dstH, reducedFormat(alpha)))
        , sums_(size_t(dstW) * 4)
    {
        next_ = topToBottom ? 0 : qint64(plan_.samples().size()) - 1;
    }

    bool ok() const { return !out_.isNull(); }
    const ReducePlan& plan() const { return plan_; }
    // Whether feed() takes row y now.
    bool wants(qint64 y) const
    {
        const auto& samples = plan_.samples();
        return next_ >= 0 && next_ < qint64(samples.size()) && samples[size_t(next_)].y == y;
    }

    void feed(qint64 y, const QRgb* row)
    {
        if (!wants(y))
            return;
        const int oy = plan_.samples()[size_t(next_)].oy;
        next_ += topToBottom_ ? 1 : -1;
        if (oy != rowOpen_) {
            flush();
            rowOpen_ = oy;
        }
        ++count_;
        plan_.add(row, sums_.data());
    }

    QImage finish()
    {
        flush();
        return out_;
    }

private:
    void flush()
    {
        if (rowOpen_ < 0)
            return;
        plan_.store(sums_.data(), count_, reinterpret_cast<QRgb*>(out_.scanLine(rowOpen_)));
        std::fill(sums_.begin(), sums_.end(), 0);
        count_ = 0;
        rowOpen_ = -1;
    }

    ReducePlan plan_;
    bool topToBottom_;
    QImage out_;
    std::vector<quint64> sums_;
    qint64 next_ = 0;
    int rowOpen_ = -1;
    int count_ = 0;
};

// Run-length rows into one row of scratch, handed to the reducer as each is finished.
class ReducedRows : public RowTarget
{
public:
    ReducedRows(Reducer& reducer, const RowProfile& profile, qint64 width, qint64 height)
        : reducer_(reducer)
        , profile_(profile)
        , row_(size_t(width))
        , height_(height)
    {
    }
    QRgb* begin(int) override { return row_.data(); }
    void end(int storedRow, QRgb*) override
    {
        const qint64 y = height_ - 1 - storedRow;
        if (!reducer_.wants(y))
            return;
        profile_.apply(row_.data(), int(row_.size()));
        reducer_.feed(y, row_.data());
    }

private:
    Reducer& reducer_;
    const RowProfile& profile_;
    std::vector<QRgb> row_;
    qint64 height_;
};

// An uncompressed file reduced by bands of output rows on several threads, as a full decode reads its
// bands: each band reads its sampled rows in the order the file holds them, each row on its own (a
// picture on screen at once is mostly read from the system's cache, where the rows between would only
// cost copying). False when the file no longer holds the rows.
bool reduceRowsInBands(
    const Header& h, Source& source, const ReducePlan& plan, QImage& out, int threads, const Options& options)
{
    const RowConverter converter(h);
    const RowProfile profile(h);
    const PictureRows outRows(out);
    const int dstW = out.width(), dstH = out.height(), width = int(h.width);
    // Small bands: a thread the machine is slow to run holds up only a small one at the end.
    const int rows = std::max(1, dstH / (threads * 8));
    const int bands = (dstH + rows - 1) / rows;
    SharedDevice shared;
    source.share(shared);
    const qint64 rowBytes = (h.width * h.bpp + 7) / 8;
    const auto& samples = plan.samples();
    const auto storedOf = [&](qint64 y) { return h.topDown ? y : h.height - 1 - y; };
    std::atomic<bool> complete { true };
    BandPipeline pipeline(bands, bands, threads, options.threads > 0, [&](int band) {
        const Band b = bandRows(band, rows, dstH);
        std::vector<uchar> stored(static_cast<size_t>(rowBytes));
        std::vector<QRgb> row(size_t(h.width));
        std::vector<quint64> sums(size_t(dstW) * 4);
        for (int k = 0; k < b.count && complete && !cancelled(options); ++k) {
            const int oy = h.topDown ? int(b.first) + k : int(b.first) + b.count - 1 - k;
            const int first = plan.firstSample(oy), end = plan.endSample(oy);
            std::fill(sums.begin(), sums.end(), 0);
            for (int j = 0; j < end - first; ++j) {
                const qint64 r = storedOf(samples[size_t(h.topDown ? first + j : end - 1 - j)].y);
                if (source.readInto(h.dataOffset + r * h.stride, stored.data(), rowBytes) < rowBytes) {
                    complete = false;
                    return;
                }
                converter.convert(stored.data(), row.data(), width);
                profile.apply(row.data(), width);
                plan.add(row.data(), sums.data());
            }
            plan.store(sums.data(), end - first, outRows[oy]);
        }
    });
    pipeline.finish();
    return complete;
}

} // namespace

QImage reduceImage(const QImage& image, int dstW, int dstH, int requestedThreads)
{
    const ReducePlan plan(image.width(), image.height(), dstW, dstH);
    const QImage::Format format = reducedFormat(image.hasAlphaChannel());
    QImage out = allocatePicture(dstW, dstH, format);
    if (out.isNull())
        return out;
    // Rows of another format are converted one at a time as they are sampled: never the whole picture.
    const bool packed = image.format() == QImage::Format_RGB888;
    const bool direct = packed || image.format() == format;
    auto add = [&](int y, quint64* sums) {
        if (packed) {
            plan.add888(image.constScanLine(y), sums);
        } else if (direct) {
            plan.add(reinterpret_cast<const QRgb*>(image.constScanLine(y)), sums);
        } else {
            const QImage row = image.copy(0, y, image.width(), 1).convertToFormat(format);
            plan.add(reinterpret_cast<const QRgb*>(row.constScanLine(0)), sums);
        }
    };
    const PictureRows outRows(out);
    const qint64 work = qint64(plan.samples().size()) * image.width();
    const int threads = threadsFor(requestedThreads, work, parallelPixels, dstH);
    const int rows = rowsPerBand(dstH, 0, threads);
    BandPipeline pipeline((dstH + rows - 1) / rows, dstH, threads, requestedThreads > 0, [&](int band) {
        std::vector<quint64> sums(size_t(dstW) * 4);
        const Band b = bandRows(band, rows, dstH);
        for (int oy = int(b.first); oy < b.first + b.count; ++oy) {
            std::fill(sums.begin(), sums.end(), 0);
            for (int i = plan.firstSample(oy); i < plan.endSample(oy); ++i) {
                add(int(plan.samples()[size_t(i)].y), sums.data());
            }
            plan.store(sums.data(), plan.endSample(oy) - plan.firstSample(oy), outRows[oy]);
        }
    });
    pipeline.finish();
    return out;
}

Decoded decodeReduced(const Header& h, Source& source, const QSize& bound, const Options& options)
{
    const int dstW = int(std::clamp<qint64>(bound.width(), 1, h.width));
    const int dstH = int(std::clamp<qint64>(bound.height(), 1, h.height));
    const bool smaller = dstW < h.width || dstH < h.height;
    if (smaller && !h.embedded()) {
        const RowProfile profile(h);
        QImage out;
        const qint64 work = qint64(dstH) * 4 * h.width;
        const int threads = options.readInBands && h.uncompressed() && h.stride <= (qint64(4) << 20)
            ? threadsFor(options.threads, work, parallelPixels, dstH)
            : 1;
        if (threads > 1) {
            out = allocatePicture(dstW, dstH, reducedFormat(h.hasAlpha));
            if (out.isNull())
                return { {}, noMemory() };
            const ReducePlan plan(h.width, h.height, dstW, dstH);
            if (!reduceRowsInBands(h, source, plan, out, threads, options))
                return { {}, truncatedWhileRead() };
        } else if (h.uncompressed()) {
            // Sampled rows in the order the file holds them, read in whole buffers: rows between them
            // are read through unless a whole buffer's worth lies between, for a disk reads ahead only
            // what is read in order, and a seek and a short read for each row cost far more.
            Reducer reducer(h.width, h.height, dstW, dstH, h.hasAlpha, h.topDown);
            if (!reducer.ok())
                return { {}, noMemory() };
            const RowConverter converter(h);
            std::vector<QRgb> row(size_t(h.width));
            const qint64 gap = source.capacity();
            source.readThrough(gap);
            const auto& samples = reducer.plan().samples();
            const qint64 count = qint64(samples.size());
            auto storedRow = [&](qint64 i) {
                const qint64 y = samples[size_t(h.topDown ? i : count - 1 - i)].y;
                return h.topDown ? y : h.height - 1 - y;
            };
            // Where the run of each sampled row ends: a read goes no further than its run needs.
            std::vector<qint64> runEnd(static_cast<size_t>(count));
            for (qint64 i = count - 1; i >= 0; --i) {
                const qint64 end = h.dataOffset + storedRow(i) * h.stride + h.stride;
                const bool joined = i + 1 < count && h.dataOffset + storedRow(i + 1) * h.stride - end < gap;
                runEnd[size_t(i)] = joined ? runEnd[size_t(i + 1)] : end;
            }
            for (qint64 i = 0; i < count; ++i) {
                if (cancelled(options))
                    return cancelledDecode();
                const ReducePlan::Sample& sample = samples[size_t(h.topDown ? i : count - 1 - i)];
                const qint64 stored = storedRow(i);
                const qint64 ahead = runEnd[size_t(i)] - (h.dataOffset + stored * h.stride);
                if (!readRow(h, converter, source, stored, row.data(), ahead))
                    return { {}, truncatedWhileRead() };
                profile.apply(row.data(), int(h.width));
                reducer.feed(sample.y, row.data());
            }
            out = reducer.finish();
        } else {
            // Run-length rows arrive bottom to top; only the sampled ones reach the reducer.
            Reducer reducer(h.width, h.height, dstW, dstH, h.hasAlpha, false);
            if (!reducer.ok())
                return { {}, noMemory() };
            ReducedRows rows(reducer, profile, h.width, h.height);
            RunWriter writer(rows, int(h.width), 0, int(h.height), options.cancel);
            decodeRunLength(h, source, RunState {}, writer);
            out = reducer.finish();
        }
        return { out, {} };
    }
    Decoded full = decodeFull(h, source, options);
    if (!full.ok())
        return full;
    return reduce(full.image, bound, options.threads);
}

} // namespace bmp::detail
