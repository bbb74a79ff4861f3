#pragma once

#include "decoder/BandPipeline.h"
#include "decoder/detail/Header.h"

#include <QRgb>
#include <algorithm>
#include <atomic>
#include <vector>

// Run-length streams (RLE8, RLE4, RLE24 and Huffman 1D) decoded row by row, or only followed to find
// where bands of rows begin.
namespace bmp::detail {

class Source;

// Where a run-length decoder puts its rows, in stored (bottom-up) order: each row is begun, written
// whole, then ended.
class RowTarget
{
public:
    virtual ~RowTarget() = default;
    virtual QRgb* begin(int storedRow) = 0;
    virtual void end(int storedRow, QRgb* row) = 0;
};

// A point in a run-length stream: the next code's position (bytes, or bits for Huffman) and the cursor
// (stored row, column) it applies at.
struct RunState
{
    qint64 offset = 0;
    int x = 0;
    int y = 0;
};

// Writes a run-length stream's stored rows [first, end) row by row, from a cursor where it starts.
// Every pixel is written exactly once: the cursor only moves forward, and what it passes over without a
// code gets the undefined value. Done once the cursor leaves the rows.
class RunWriter
{
public:
    // cancel is read at each row's end: once cancelled, the writer is done.
    RunWriter(RowTarget& rows, int width, int first, int end,
        workers::CancelToken cancel = workers::CancelToken::none())
        : rows_(rows)
        , w_(width)
        , end_(end)
        , y_(first)
        , cancel_(std::move(cancel))
    {
        row_ = y_ < end_ ? rows_.begin(y_) : nullptr;
    }

    bool done() const { return y_ >= end_; }
    int x() const { return x_; }
    int y() const { return y_; }
    int room() const { return w_ - x_; }
    // n <= room() pixels of one colour, of two alternating, or from value(i).
    void fill(int n, QRgb c)
    {
        std::fill(row_ + x_, row_ + x_ + n, c);
        x_ += n;
    }
    void alternate(int n, QRgb even, QRgb odd)
    {
        QRgb* dst = row_ + x_;
        for (int i = 0; i < n; ++i)
            dst[i] = i & 1 ? odd : even;
        x_ += n;
    }
    template <typename Value> void literal(int n, const Value& value)
    {
        QRgb* dst = row_ + x_;
        for (int i = 0; i < n; ++i)
            dst[i] = value(i);
        x_ += n;
    }

    // Skips to stored row y (clamped to the end) and column x (clamped to the width); next is where the
    // stream goes on.
    void skipTo(qint64 y, qint64 x, qint64 = 0)
    {
        while (y_ < end_ && y_ < y) {
            std::fill(row_ + x_, row_ + w_, undefinedPixel);
            rows_.end(y_, row_);
            ++y_;
            x_ = 0;
            if (cancel_.cancelled())
                end_ = y_; // the rows left stay unwritten
            row_ = y_ < end_ ? rows_.begin(y_) : nullptr;
        }
        if (y_ < end_) {
            const int to = int(std::min<qint64>(std::max<qint64>(x, x_), w_));
            std::fill(row_ + x_, row_ + to, undefinedPixel);
            x_ = to;
        }
    }
    void nextRow(qint64 next = 0) { skipTo(qint64(y_) + 1, 0, next); }
    void finish() { skipTo(end_, 0); }

private:
    RowTarget& rows_;
    int w_, end_;
    int x_ = 0, y_;
    QRgb* row_ = nullptr;
    workers::CancelToken cancel_;
};

// Follows a run-length stream's cursor without writing a pixel, and notes the state at which each band
// of rows begins, so the bands can then be decoded on their own. Moves exactly as RunWriter does.
class RunScanner
{
public:
    RunScanner(int width, int height, int rowsPerBand, std::vector<RunState>& starts, BandPipeline& pipeline,
        workers::CancelToken cancel = workers::CancelToken::none())
        : w_(width)
        , h_(height)
        , rows_(rowsPerBand)
        , starts_(starts)
        , pipeline_(pipeline)
        , cancel_(std::move(cancel))
    {
        note(0);
    }

    bool done() const { return y_ >= h_; }
    int x() const { return x_; }
    int y() const { return y_; }
    int room() const { return w_ - x_; }
    void fill(int n, QRgb) { x_ += n; }
    void alternate(int n, QRgb, QRgb) { x_ += n; }
    template <typename Value> void literal(int n, const Value&) { x_ += n; }
    void skipTo(qint64 y, qint64 x, qint64 next)
    {
        if (y > y_) {
            // Cancelled: the bands not begun yet find the stream ended before them.
            const bool stop = cancel_.cancelled();
            y_ = int(std::min<qint64>(stop ? h_ : y, h_));
            x_ = 0;
        }
        if (y_ < h_)
            x_ = int(std::min<qint64>(std::max<qint64>(x, x_), w_));
        note(next);
    }
    void nextRow(qint64 next) { skipTo(qint64(y_) + 1, 0, next); }
    // Bands the stream never reached are left all undefined.
    void finish()
    {
        y_ = h_;
        x_ = 0;
        note(0);
    }

private:
    void note(qint64 next)
    {
        const int before = noted_;
        while (noted_ < int(starts_.size()) && qint64(noted_) * rows_ <= y_)
            starts_[size_t(noted_++)] = { next, x_, y_ };
        if (noted_ != before)
            pipeline_.publish(noted_);
    }

    int w_, h_, rows_;
    std::vector<RunState>& starts_;
    BandPipeline& pipeline_;
    workers::CancelToken cancel_;
    int x_ = 0, y_ = 0;
    int noted_ = 0;
};

// The stream from start on through out: a RunWriter writes its pixels, a RunScanner only follows it.
template <typename Writer>
void decodeRunLength(const Header& h, Source& source, const RunState& start, Writer out);

} // namespace bmp::detail
