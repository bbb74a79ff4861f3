#pragma once

// The floor bench_decode holds the decoder against: the least work that turns a bitmap file into the
// decoder's own picture, built for this machine's CPU (its own translation unit, so nothing compiled
// for this CPU leaks into code the decoder shares). Plain C++, no Qt.
#include <cstddef>
#include <cstdint>

namespace decodefloor {

struct Picture
{
    int width = 0;
    int height = 0; // rows stored bottom to top
    int bpp = 0; // 1, 4, 8, 24 or 32 (blue, green, red, unused); 8 with rle8 for RLE8
    bool rle8 = false;
    std::int64_t dataOffset = 0;
    std::int64_t dataSize = 0;
    std::uint32_t palette[256] = {}; // as the file stores it: blue, green, red, unused
};

// The picture of the file open at fd into out: rows top to bottom, bytesPerLine apart, three bytes a
// pixel, red first. threads > 1 splits the rows over that many threads; false when a read fails.
bool decode(int fd, const Picture& picture, std::uint8_t* out, std::ptrdiff_t bytesPerLine, int threads);

} // namespace decodefloor
