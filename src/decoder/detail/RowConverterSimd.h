#pragma once

#include <QRgb>
#include <QtGlobal>
#include <vector>

// The row converters' vector paths, chosen once from the CPU at run time: the build itself targets any
// x86-64, so the vector units beyond SSE2 are reached only through functions built for them.
namespace bmp::detail {

enum class RowPath { Scalar, Sse41, Avx2 };

// The path rows are converted on: the fastest this CPU has, or a slower one PIKOMIRU_ROW_PATH names
// (scalar, sse4.1, avx2) or setRowPath() chose.
RowPath rowPath();
// For tests and benchmarks; a path the CPU lacks gives the fastest it has.
void setRowPath(RowPath path);
// Every path this CPU runs, scalar first.
std::vector<RowPath> supportedRowPaths();
const char* rowPathName(RowPath path);

// One path's converters; null where the scalar code is the path. 8-bit palettes and 16-bit pixels are
// looked up in tables on every path: vector gathers were measured slower than scalar lookups, and byte
// shuffles over 5- and 6-bit channels no faster. palette888 entries hold a colour's red, green and blue
// bytes in memory order, in the low three bytes.
struct RowKernels
{
    // Three bytes a pixel, blue first, to red first.
    void (*bgr24To888)(const uchar* s, uchar* d, int w) = nullptr;
    // Four bytes a pixel, blue first (QRgb in memory, or a file's 32-bit pixels), to three, red first.
    void (*bgrx32To888)(const uchar* s, uchar* d, int w) = nullptr;
    // Three bytes a pixel, blue first, to opaque QRgb.
    void (*bgr24To32)(const uchar* s, QRgb* d, int w) = nullptr;
    // Palette indices of 1 or 4 bits (most significant first) to three bytes, red first.
    void (*palette1To888)(const uchar* s, uchar* d, int w, const quint32* palette888) = nullptr;
    void (*palette4To888)(const uchar* s, uchar* d, int w, const quint32* palette888) = nullptr;
    // The same indices to QRgb.
    void (*palette1To32)(const uchar* s, QRgb* d, int w, const QRgb* palette) = nullptr;
    void (*palette4To32)(const uchar* s, QRgb* d, int w, const QRgb* palette) = nullptr;
    // 32-bit values whose channels are 8 bits wide at any place: (v & mask) >> shift, in the order
    // alpha, red, green, blue; `opaque` is or-ed into every pixel.
    void (*shift32)(const uchar* s, QRgb* d, int w, const quint32* masks, const int* shifts, quint32 opaque)
        = nullptr;

    // A reduction's column sums: for each output pixel ox, the pixels [first[ox], first[ox + 1]) of a
    // row `width` pixels wide, their channels added to sums[4 * ox ..] (alpha, red, green, blue). Rows of
    // QRgb, or of three bytes red first (all opaque).
    void (*sumSpans32)(const QRgb* row, const int* first, int spans, quint64* sums) = nullptr;
    void (*sumSpans888)(const uchar* row, int width, const int* first, int spans, quint64* sums) = nullptr;
};

const RowKernels& rowKernels(RowPath path);

} // namespace bmp::detail
