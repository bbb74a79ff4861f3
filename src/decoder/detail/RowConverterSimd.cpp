/*
 * Converts and sums rows of pixels with SSE and AVX2 instructions, and picks at run time which set
 * of these functions the CPU may use. On x86, each vector function works through whole groups of
 * pixels and leaves the rest to a narrower loop: AVX2 functions hand over to their SSE
 * counterparts, which finish one pixel at a time. The path is chosen once, from the CPU and an
 * environment variable, kept in one atomic and changed by setRowPath(). rowKernels() turns a path
 * into a table of function pointers, lowering it first to what the CPU can run. On other
 * processors just the scalar path exists.
 */
#include "decoder/detail/RowConverterSimd.h"

#include <QByteArray>
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#define PIKOMIRU_X86 1
#include <immintrin.h>
#endif

namespace bmp::detail {
namespace {

#ifdef PIKOMIRU_X86

// Pixels left over by a vector loop, one at a time, as the scalar code converts them.
inline void tail24To888(const uchar* s, uchar* d, int from, int w)
{
    // x counts from the start of the row, not of the tail, so s and d stay the row's own pointers
    // and from is where the vector loop stopped.
    for (int x = from; x < w; ++x) {
        d[3 * x] = s[3 * x + 2];
        d[3 * x + 1] = s[3 * x + 1];
        d[3 * x + 2] = s[3 * x];
    }
}
inline void tail32To888(const uchar* s, uchar* d, int from, int w)
{
    // The fourth stored byte, s[4 * x + 3], is dropped: source pixels advance by four bytes and
    // output by three.
    for (int x = from; x < w; ++x) {
        d[3 * x] = s[4 * x + 2];
        d[3 * x + 1] = s[4 * x + 1];
        d[3 * x + 2] = s[4 * x];
    }
}
inline void put888(uchar* d, quint32 c)
{
    // Red sits in the lowest byte of c. Writing three single bytes rather than one 32-bit word
    // keeps the row's last pixel from touching a byte past its end.
    d[0] = uchar(c);
    d[1] = uchar(c >> 8);
    d[2] = uchar(c >> 16);
}
inline int index1(const uchar* s, int x)
{
    // The leftmost pixel is the highest bit of its byte: x = 10 reads s[1] and shifts by 7 - 2 =
    // 5, which picks bit 0x20.
    return (s[x >> 3] >> (7 - (x & 7))) & 1;
}
inline int index4(const uchar* s, int x)
{
    // An even pixel is the high half of its byte, an odd one the low half: x = 5 reads the low
    // four bits of s[2].
    return (s[x >> 1] >> (x & 1 ? 0 : 4)) & 15;
}

// Byte shuffles that gather 48 output bytes (three vectors) from up to four input vectors: byte i of
// the output comes from input vector `from(i) / 16`, at `from(i) % 16`. Unused lanes are 0x80 (zero).
struct Shuffles
{
    // Indexed by output vector, then input vector, then byte. The alignment is what lets at() use
    // an aligned load.
    alignas(16) uchar m[3][4][16] {};

    template <typename From> explicit Shuffles(const From& from)
    {
        // A byte shuffle writes zero wherever the index has its top bit set. Each output byte has
        // one source, so exactly one input's shuffle fills it and the others give zero there, and
        // OR-ing the shuffled inputs joins them without a blend.
        std::memset(m, 0x80, sizeof m);
        for (int i = 0; i < 48; ++i) {
            const int f = from(i);
            m[i / 16][f / 16][i % 16] = uchar(f % 16);
        }
    }
    __attribute__((target("ssse3"))) __m128i at(int out, int in) const
    {
        return _mm_load_si128(reinterpret_cast<const __m128i*>(m[out][in]));
    }
    __attribute__((target("avx2"))) __m256i at2(int out, int in) const
    {
        // The same 16 indices go into both lanes, because the AVX2 byte shuffle can't reach across
        // lanes: each lane then does the 16-pixel job by itself.
        return _mm256_broadcastsi128_si256(at(out, in));
    }
};

// 16 pixels of three bytes, blue first, reversed.
const Shuffles& reverse24()
{
    // Swaps the outer two bytes of each triple: outputs 0, 1, 2 come from 2, 1, 0. Output 15 comes
    // from byte 17, so a pixel can straddle two input vectors: the first output vector needs
    // inputs 0 and 1, the middle one all three, the last one 1 and 2.
    static const Shuffles s([](int i) { return 3 * (i / 3) + 2 - i % 3; });
    return s;
}
// 16 pixels of four bytes, blue first, to three red first.
const Shuffles& reverse32()
{
    // Output 3, the red of pixel 1, comes from byte 4 + 2 = 6, and output 47, the blue of pixel
    // 15, from byte 60. Each output vector draws on just two neighbouring inputs: 0 and 1, then 1
    // and 2, then 2 and 3.
    static const Shuffles s([](int i) { return 4 * (i / 3) + 2 - i % 3; });
    return s;
}
// 16 pixels' red, green and blue (one vector each) interleaved.
const Shuffles& interleave3()
{
    // Inputs 0, 1 and 2 are the red, green and blue vectors: output 4 is (4 % 3) * 16 + 4 / 3 =
    // 17, the green of pixel 1.
    static const Shuffles s([](int i) { return (i % 3) * 16 + i / 3; });
    return s;
}

// --- SSSE3 and SSE4.1 ------------------------------------------------------------------------------

#define SSE41 __attribute__((target("ssse3,sse4.1")))

SSE41 inline __m128i load(const void* p)
{
    // The unaligned form is needed, since steps of three bytes a pixel soon leave any 16-byte
    // boundary.
    return _mm_loadu_si128(static_cast<const __m128i*>(p));
}
SSE41 inline void store(void* p, __m128i v)
{
    _mm_storeu_si128(static_cast<__m128i*>(p), v);
}

// A set of shuffles in registers: loaded once a row, for stores to the row may alias them.
struct Shuffles128
{
    __m128i m[3][4] {};
    SSE41 explicit Shuffles128(const Shuffles& s)
    {
        for (int k = 0; k < 3; ++k)
            for (int j = 0; j < 4; ++j)
                m[k][j] = s.at(k, j);
    }
};

// 16 pixels' channels (one vector each) as 48 bytes, red first.
SSE41 inline void storePlanar888(uchar* d, __m128i r, __m128i g, __m128i b, const Shuffles128& m)
{
    for (int k = 0; k < 3; ++k)
        store(d + 16 * k,
            _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(r, m.m[k][0]), _mm_shuffle_epi8(g, m.m[k][1])),
                _mm_shuffle_epi8(b, m.m[k][2])));
}

// 16 pixels' channels (one vector each) as 16 QRgb.
SSE41 inline void storePlanar32(QRgb* d, __m128i a, __m128i r, __m128i g, __m128i b)
{
    // Pairing bytes gives B G and R A, and pairing those 16-bit units gives B G R A, which is a
    // little-endian QRgb with alpha on top. The low halves carry pixels 0-7, the high ones 8-15.
    const __m128i bgLo = _mm_unpacklo_epi8(b, g), bgHi = _mm_unpackhi_epi8(b, g);
    const __m128i raLo = _mm_unpacklo_epi8(r, a), raHi = _mm_unpackhi_epi8(r, a);
    store(d, _mm_unpacklo_epi16(bgLo, raLo));
    store(d + 4, _mm_unpackhi_epi16(bgLo, raLo));
    store(d + 8, _mm_unpacklo_epi16(bgHi, raHi));
    store(d + 12, _mm_unpackhi_epi16(bgHi, raHi));
}

// A palette of up to 16 colours as one table a channel, for byte shuffles to look up.
struct SmallPalette
{
    // Sixteen entries are as many as one byte shuffle can index. Entries past the colours given
    // stay zero, as does the whole alpha table when the source is Rgb888.
    alignas(16) uchar channel[4][16] {}; // red, green, blue, alpha

    // From palette888 entries (red, green, blue bytes), or from QRgb.
    enum class From { Rgb888, Argb32 };
    // Reads `colours` entries whatever the picture's own palette held, so the 4-bit functions,
    // which pass 16, need a palette array of at least 16 entries.
    SmallPalette(const quint32* palette, int colours, From from)
    {
        for (int i = 0; i < colours && from == From::Rgb888; ++i)
            for (int c = 0; c < 3; ++c)
                channel[c][i] = uchar(palette[i] >> (8 * c));
        for (int i = 0; i < colours && from == From::Argb32; ++i) {
            channel[0][i] = uchar(qRed(palette[i]));
            channel[1][i] = uchar(qGreen(palette[i]));
            channel[2][i] = uchar(qBlue(palette[i]));
            channel[3][i] = uchar(qAlpha(palette[i]));
        }
    }
    SSE41 __m128i at(int c) const { return _mm_load_si128(reinterpret_cast<const __m128i*>(channel[c])); }
};

// Pixels x .. x+15 of a 1-bit row as indices, one a byte.
SSE41 inline __m128i indices1(const uchar* s, int x)
{
    // Each of the two source bytes is copied into eight output bytes, and each copy is tested for
    // its own bit, highest first. The byte 0xA0 gives indices 1 0 1 0 0 0 0 0. x must be a
    // multiple of 8, as the shift within a byte is not handled.
    const __m128i spread = _mm_setr_epi8(0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1);
    const __m128i bits
        = _mm_setr_epi8(char(0x80), 0x40, 0x20, 0x10, 8, 4, 2, 1, char(0x80), 0x40, 0x20, 0x10, 8, 4, 2, 1);
    quint16 two;
    // Takes just the two bytes that hold 16 pixels, so it stays within the row, and copes with any
    // address.
    std::memcpy(&two, s + x / 8, 2);
    const __m128i v = _mm_shuffle_epi8(_mm_cvtsi32_si128(two), spread);
    return _mm_and_si128(_mm_cmpeq_epi8(_mm_and_si128(v, bits), bits), _mm_set1_epi8(1));
}

// Pixels x .. x+31 of a 4-bit row as indices, one a byte, in two vectors.
SSE41 inline void indices4(const uchar* s, int x, __m128i& first, __m128i& second)
{
    // x must be even. There is no shift of single bytes, so the 16-bit shift also drags in bits of
    // the neighbouring byte, and the mask with 15 removes them. Interleaving high before low
    // restores pixel order: the byte 0x3A gives 3, then 10.
    const __m128i v = load(s + x / 2);
    const __m128i low = _mm_and_si128(v, _mm_set1_epi8(15));
    const __m128i high = _mm_and_si128(_mm_srli_epi16(v, 4), _mm_set1_epi8(15));
    first = _mm_unpacklo_epi8(high, low);
    second = _mm_unpackhi_epi8(high, low);
}

SSE41 void bgr24To888Sse(const uchar* s, uchar* d, int w)
{
    const Shuffles128 m(reverse24());
    int x = 0;
    // A step reads 48 bytes and writes 48, exactly 16 pixels, so the loop may run right up to the
    // end of the row.
    for (; x + 16 <= w; x += 16) {
        const uchar* p = s + 3 * x;
        const __m128i a = load(p), b = load(p + 16), c = load(p + 32);
        uchar* q = d + 3 * x;
        // The first output vector takes nothing from c and the last nothing from a, so those
        // shuffles are left out. A change to reverse24() must keep to this pattern.
        store(q, _mm_or_si128(_mm_shuffle_epi8(a, m.m[0][0]), _mm_shuffle_epi8(b, m.m[0][1])));
        store(q + 16,
            _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(a, m.m[1][0]), _mm_shuffle_epi8(b, m.m[1][1])),
                _mm_shuffle_epi8(c, m.m[1][2])));
        store(q + 32, _mm_or_si128(_mm_shuffle_epi8(b, m.m[2][1]), _mm_shuffle_epi8(c, m.m[2][2])));
    }
    tail24To888(s, d, x, w);
}

SSE41 void bgrx32To888Sse(const uchar* s, uchar* d, int w)
{
    const Shuffles128 m(reverse32());
    int x = 0;
    for (; x + 16 <= w; x += 16) {
        const uchar* p = s + 4 * x;
        const __m128i a = load(p), b = load(p + 16), c = load(p + 32), e = load(p + 48);
        uchar* q = d + 3 * x;
        // Output vector k needs inputs k and k + 1 alone, as reverse32() lays them out. The 64
        // bytes read are exactly 16 pixels.
        store(q, _mm_or_si128(_mm_shuffle_epi8(a, m.m[0][0]), _mm_shuffle_epi8(b, m.m[0][1])));
        store(q + 16, _mm_or_si128(_mm_shuffle_epi8(b, m.m[1][1]), _mm_shuffle_epi8(c, m.m[1][2])));
        store(q + 32, _mm_or_si128(_mm_shuffle_epi8(c, m.m[2][2]), _mm_shuffle_epi8(e, m.m[2][3])));
    }
    tail32To888(s, d, x, w);
}

SSE41 void bgr24To32Sse(const uchar* s, QRgb* d, int w)
{
    // The -1 entries leave a zero byte in each alpha place, which the OR with opaque then fills
    // with 255.
    const __m128i spread = _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
    const __m128i opaque = _mm_set1_epi32(int(0xff000000u));
    // The 16 bytes loaded at pixel x reach into pixel x + 5, so six pixels must remain. With w = 6
    // one step converts pixels 0-3 from 18 stored bytes, and pixels 4 and 5 go one at a time.
    int x = 0;
    // A load takes 16 bytes for 12: the last pixels are left to the plain loop.
    for (; x + 6 <= w; x += 4)
        store(d + x, _mm_or_si128(_mm_shuffle_epi8(load(s + 3 * x), spread), opaque));
    for (; x < w; ++x)
        d[x] = 0xff000000u | (uint(s[3 * x + 2]) << 16) | (uint(s[3 * x + 1]) << 8) | s[3 * x];
}

// For 32 pixels of three bytes (96 bytes, red first): each byte's channel, and which source byte (of
// four) and bit pick its pixel's colour. A 1-bit row is blended between its two colours, not looked up.
struct Blend1
{
    // Output byte 30 is the red of pixel 10: channel 0, source byte 1, bit 0x80 >> 2 = 0x20. The
    // SSE function uses the first 48 entries for 16 pixels, the AVX2 one all 96 for 32.
    alignas(32) uchar channel[96] {};
    alignas(32) uchar byteOf[96] {};
    alignas(32) uchar bitOf[96] {};

    Blend1()
    {
        for (int i = 0; i < 96; ++i) {
            channel[i] = uchar(i % 3);
            byteOf[i] = uchar(i / 3 / 8);
            bitOf[i] = uchar(0x80 >> (i / 3 % 8));
        }
    }
};

const Blend1& blend1()
{
    // Built on first use and shared by all rows after that; the language makes this initialisation
    // safe across threads.
    static const Blend1 b;
    return b;
}

SSE41 void palette1To888Sse(const uchar* s, uchar* d, int w, const quint32* palette888)
{
    const Blend1& t = blend1();
    // Each colour is repeated in all four 32-bit lanes, and the channel shuffle then lays it out
    // as red, green, blue over and over. Both patterns are made once a row, so the loop only
    // chooses between them. The palette must have two entries.
    const __m128i colour0 = _mm_set1_epi32(int(palette888[0])), colour1 = _mm_set1_epi32(int(palette888[1]));
    __m128i c0[3], c1[3], byteOf[3], bitOf[3];
    for (int k = 0; k < 3; ++k) {
        const __m128i channel = load(t.channel + 16 * k);
        c0[k] = _mm_shuffle_epi8(colour0, channel);
        c1[k] = _mm_shuffle_epi8(colour1, channel);
        byteOf[k] = load(t.byteOf + 16 * k);
        bitOf[k] = load(t.bitOf + 16 * k);
    }
    int x = 0;
    for (; x + 16 <= w; x += 16) {
        quint16 two;
        std::memcpy(&two, s + x / 8, 2);
        const __m128i v = _mm_cvtsi32_si128(two);
        for (int k = 0; k < 3; ++k) {
            // The AND leaves one bit somewhere in the byte, but the blend looks at the top bit
            // alone. Comparing with the mask turns a set bit into 0xff, which picks colour 1
            // wherever the bit stood.
            const __m128i bit = _mm_and_si128(_mm_shuffle_epi8(v, byteOf[k]), bitOf[k]);
            store(d + 3 * x + 16 * k, _mm_blendv_epi8(c0[k], c1[k], _mm_cmpeq_epi8(bit, bitOf[k])));
        }
    }
    for (; x < w; ++x)
        put888(d + 3 * x, palette888[index1(s, x)]);
}

SSE41 void palette4To888Sse(const uchar* s, uchar* d, int w, const quint32* palette888)
{
    const SmallPalette pal(palette888, 16, SmallPalette::From::Rgb888);
    const __m128i r = pal.at(0), g = pal.at(1), b = pal.at(2);
    const Shuffles128 m(interleave3());
    int x = 0;
    // A step takes 16 source bytes and gives two sets of 16 pixels, 48 output bytes each, with
    // neither load nor store going beyond them.
    for (; x + 32 <= w; x += 32) {
        __m128i i0, i1;
        indices4(s, x, i0, i1);
        storePlanar888(
            d + 3 * x, _mm_shuffle_epi8(r, i0), _mm_shuffle_epi8(g, i0), _mm_shuffle_epi8(b, i0), m);
        storePlanar888(
            d + 3 * x + 48, _mm_shuffle_epi8(r, i1), _mm_shuffle_epi8(g, i1), _mm_shuffle_epi8(b, i1), m);
    }
    for (; x < w; ++x)
        put888(d + 3 * x, palette888[index4(s, x)]);
}

SSE41 void palette1To32Sse(const uchar* s, QRgb* d, int w, const QRgb* palette)
{
    // A 1-bit row becomes indices 0 and 1 and uses the same table lookup as the 4-bit one, with
    // two entries filled.
    const SmallPalette pal(palette, 2, SmallPalette::From::Argb32);
    const __m128i r = pal.at(0), g = pal.at(1), b = pal.at(2), a = pal.at(3);
    int x = 0;
    for (; x + 16 <= w; x += 16) {
        const __m128i i = indices1(s, x);
        storePlanar32(d + x, _mm_shuffle_epi8(a, i), _mm_shuffle_epi8(r, i), _mm_shuffle_epi8(g, i),
            _mm_shuffle_epi8(b, i));
    }
    for (; x < w; ++x)
        d[x] = palette[index1(s, x)];
}

SSE41 void palette4To32Sse(const uchar* s, QRgb* d, int w, const QRgb* palette)
{
    const SmallPalette pal(palette, 16, SmallPalette::From::Argb32);
    const __m128i r = pal.at(0), g = pal.at(1), b = pal.at(2), a = pal.at(3);
    int x = 0;
    for (; x + 32 <= w; x += 32) {
        __m128i i0, i1;
        indices4(s, x, i0, i1);
        storePlanar32(d + x, _mm_shuffle_epi8(a, i0), _mm_shuffle_epi8(r, i0), _mm_shuffle_epi8(g, i0),
            _mm_shuffle_epi8(b, i0));
        storePlanar32(d + x + 16, _mm_shuffle_epi8(a, i1), _mm_shuffle_epi8(r, i1), _mm_shuffle_epi8(g, i1),
            _mm_shuffle_epi8(b, i1));
    }
    for (; x < w; ++x)
        d[x] = palette[index4(s, x)];
}

inline QRgb shifted(quint32 v, const quint32* masks, const int* shifts, quint32 opaque)
{
    // Masks and shifts run alpha, red, green, blue. With a green mask of 0xff00 and a shift of 8,
    // v = 0x00123456 gives 0x34, put back at bit 8. A masked and shifted channel must fit 8 bits,
    // or it would spill into the one above it.
    return opaque | (((v & masks[0]) >> shifts[0]) << 24) | (((v & masks[1]) >> shifts[1]) << 16)
        | (((v & masks[2]) >> shifts[2]) << 8) | ((v & masks[3]) >> shifts[3]);
}

SSE41 void shift32Sse(const uchar* s, QRgb* d, int w, const quint32* masks, const int* shifts, quint32 opaque)
{
    __m128i m[4], n[4];
    for (int c = 0; c < 4; ++c) {
        m[c] = _mm_set1_epi32(int(masks[c]));
        // The shift counts are known only at run time, so they go in the low part of a vector, the
        // form _mm_srl_epi32 takes.
        n[c] = _mm_cvtsi32_si128(shifts[c]);
    }
    const __m128i o = _mm_set1_epi32(int(opaque));
    int x = 0;
    for (; x + 4 <= w; x += 4) {
        const __m128i v = load(s + 4 * x);
        // Starts from the opaque bits and ORs in one channel a turn. The left shifts are 24, 16, 8
        // and 0 for c = 0 to 3, the same places shifted() uses.
        __m128i p = o;
        for (int c = 0; c < 4; ++c)
            p = _mm_or_si128(p, _mm_slli_epi32(_mm_srl_epi32(_mm_and_si128(v, m[c]), n[c]), 8 * (3 - c)));
        store(d + x, p);
    }
    for (; x < w; ++x) {
        quint32 v;
        // Copied rather than read through a pointer, as s need not be aligned for a quint32.
        std::memcpy(&v, s + 4 * x, 4);
        d[x] = shifted(v, masks, shifts, opaque);
    }
}

// Sums of spans of a reduction's row: four pixels a step, each channel's bytes gathered by a shuffle and
// added in pairs into 16-bit lanes (widened before they could overflow), then into the 64-bit sums.
SSE41 inline void addLanes(__m128i pairs16, quint64* acc)
{
    // Lanes: two pairs of each of four channels, in the shuffle's channel order.
    const __m128i wide = _mm_madd_epi16(pairs16, _mm_set1_epi16(1));
    // Each 32-bit lane is now one channel's total over the steps so far, at most 2 x 32640 =
    // 65280, so it can't overflow before it goes into the 64-bit sum.
    alignas(16) quint32 v[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(v), wide);
    for (int c = 0; c < 4; ++c)
        acc[c] += v[c];
}

// At most this many steps go into 16-bit lanes, each adding up to 2 x 255: the widening reads them as
// signed.
constexpr int stepsPer16 = 64;

// Span ox covers pixels first[ox] up to but not including first[ox + 1], so first holds spans + 1
// entries. Totals are added to sums, four a span as alpha, red, green, blue: the caller can run
// several rows into the same sums and must clear them beforehand. An empty span adds nothing.
SSE41 void sumSpans32Sse(const QRgb* row, const int* first, int spans, quint64* sums)
{
    // B G R A B G R A ... to B B B B G G G G R R R R A A A A.
    const __m128i group = _mm_setr_epi8(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15);
    // Multiplying by one makes _mm_maddubs_epi16 a widening add of neighbouring bytes. It reads
    // its first argument as unsigned and its second as signed, so the pixels must come first, or
    // values above 127 would count as negative.
    const __m128i ones = _mm_set1_epi8(1);
    for (int ox = 0; ox < spans; ++ox) {
        int x = first[ox];
        const int end = first[ox + 1];
        quint64 bgra[4] = {};
        while (x + 4 <= end) {
            // Restarts at zero for each batch: 64 steps of at most 510 reach 32640, below the
            // signed limit of 32767, while a 65th could reach 33150. Longer spans take several
            // batches.
            __m128i acc = _mm_setzero_si128();
            for (int steps = 0; steps < stepsPer16 && x + 4 <= end; ++steps, x += 4)
                acc = _mm_add_epi16(acc, _mm_maddubs_epi16(_mm_shuffle_epi8(load(row + x), group), ones));
            addLanes(acc, bgra);
        }
        for (; x < end; ++x) {
            bgra[0] += qBlue(row[x]);
            bgra[1] += qGreen(row[x]);
            bgra[2] += qRed(row[x]);
            bgra[3] += qAlpha(row[x]);
        }
        // The gathering order is blue first and the output order alpha first, hence the crossed
        // indices.
        quint64* out = sums + 4 * size_t(ox);
        out[0] += bgra[3];
        out[1] += bgra[2];
        out[2] += bgra[1];
        out[3] += bgra[0];
    }
}

SSE41 void sumSpans888Sse(const uchar* row, int width, const int* first, int spans, quint64* sums)
{
    // R G B R G B R G B R G B (and four bytes past) to R R R R G G G G B B B B 0 0 0 0.
    const __m128i group = _mm_setr_epi8(0, 3, 6, 9, 1, 4, 7, 10, 2, 5, 8, 11, -1, -1, -1, -1);
    const __m128i ones = _mm_set1_epi8(1);
    for (int ox = 0; ox < spans; ++ox) {
        int x = first[ox];
        const int end = first[ox + 1];
        // A load takes 16 bytes for 12: it stays within the row.
        const int vectorEnd = std::min(end, width - 2);
        quint64 rgb[4] = {};
        // A load at pixel x ends in byte 3x + 15, part of pixel x + 5, and x + 4 <= width - 2
        // keeps that pixel inside the row. Only the last spans of a row lose a vector step to
        // this. For a width below 2 the bound is zero or negative and the loop doesn't run.
        while (x + 4 <= vectorEnd) {
            __m128i acc = _mm_setzero_si128();
            for (int steps = 0; steps < stepsPer16 && x + 4 <= vectorEnd; ++steps, x += 4)
                acc = _mm_add_epi16(acc, _mm_maddubs_epi16(_mm_shuffle_epi8(load(row + 3 * x), group), ones));
            addLanes(acc, rgb);
        }
        for (; x < end; ++x) {
            rgb[0] += row[3 * x];
            rgb[1] += row[3 * x + 1];
            rgb[2] += row[3 * x + 2];
        }
        quint64* out = sums + 4 * size_t(ox);
        // Three-byte pixels have no alpha, so each counts as 255, which gives the same sums as
        // opaque 32-bit pixels. The fourth vector lane is zero and isn't used.
        out[0] += quint64(end - first[ox]) * 255;
        out[1] += rgb[0];
        out[2] += rgb[1];
        out[3] += rgb[2];
    }
}

#undef SSE41

// --- AVX2 ---------------------------------------------------------------------------------------------

#define AVX2 __attribute__((target("avx2")))

AVX2 inline __m256i load2(const void* low, const void* high)
{
    // The two halves come from separate addresses, so each lane can start on a pixel boundary of
    // its own.
    return _mm256_inserti128_si256(_mm256_castsi128_si256(load(low)), load(high), 1);
}
AVX2 inline void store(void* p, __m256i v)
{
    _mm256_storeu_si256(static_cast<__m256i*>(p), v);
}
// Three vectors of two 48-byte pieces (one a lane) stored as 96 bytes: the low lanes first.
AVX2 inline void storeLanes3(uchar* d, __m256i o0, __m256i o1, __m256i o2)
{
    // The low lanes hold bytes 0-15, 16-31 and 32-47 of the output, the high lanes 48-63, 64-79
    // and 80-95. The three stores pair them as o0 low with o1 low, o2 low with o0 high, and o1
    // high with o2 high.
    store(d, _mm256_permute2x128_si256(o0, o1, 0x20));
    store(d + 32, _mm256_permute2x128_si256(o2, o0, 0x30));
    store(d + 64, _mm256_permute2x128_si256(o1, o2, 0x31));
}
struct Shuffles256
{
    __m256i m[3][4] {};
    AVX2 explicit Shuffles256(const Shuffles& s)
    {
        for (int k = 0; k < 3; ++k)
            for (int j = 0; j < 4; ++j)
                m[k][j] = s.at2(k, j);
    }
};

// Two sets of 16 pixels' channels (the low lanes, then the high ones) as 96 bytes, red first.
AVX2 inline void storePlanar888(uchar* d, __m256i r, __m256i g, __m256i b, const Shuffles256& m)
{
    __m256i o[3];
    for (int k = 0; k < 3; ++k)
        o[k] = _mm256_or_si256(
            _mm256_or_si256(_mm256_shuffle_epi8(r, m.m[k][0]), _mm256_shuffle_epi8(g, m.m[k][1])),
            _mm256_shuffle_epi8(b, m.m[k][2]));
    storeLanes3(d, o[0], o[1], o[2]);
}
// The same as 32 QRgb.
AVX2 inline void storePlanar32(QRgb* d, __m256i a, __m256i r, __m256i g, __m256i b)
{
    // Unpacking stays within lanes, so p0 holds pixels 0-3 and 16-19, p1 4-7 and 20-23, p2 8-11
    // and 24-27, p3 12-15 and 28-31. The stores below take the low lanes first, then the high
    // ones, to put the pixels back in order.
    const __m256i bgLo = _mm256_unpacklo_epi8(b, g), bgHi = _mm256_unpackhi_epi8(b, g);
    const __m256i raLo = _mm256_unpacklo_epi8(r, a), raHi = _mm256_unpackhi_epi8(r, a);
    const __m256i p0 = _mm256_unpacklo_epi16(bgLo, raLo), p1 = _mm256_unpackhi_epi16(bgLo, raLo);
    const __m256i p2 = _mm256_unpacklo_epi16(bgHi, raHi), p3 = _mm256_unpackhi_epi16(bgHi, raHi);
    store(d, _mm256_permute2x128_si256(p0, p1, 0x20));
    store(d + 8, _mm256_permute2x128_si256(p2, p3, 0x20));
    store(d + 16, _mm256_permute2x128_si256(p0, p1, 0x31));
    store(d + 24, _mm256_permute2x128_si256(p2, p3, 0x31));
}
AVX2 inline __m256i broadcast(const SmallPalette& pal, int c)
{
    return _mm256_broadcastsi128_si256(pal.at(c));
}
// 8 QRgb (or 32-bit pixels, blue first) as 24 bytes, red first, in the low 24 bytes.
AVX2 inline __m256i pack888(__m256i v, __m256i order)
{
    // Each lane packs four pixels into 12 bytes and 4 zero bytes. The permute closes the gap
    // between the lanes by taking 32-bit words 0-2 and 4-6, and leaves the top 8 bytes zero.
    const __m256i lanes = _mm256_shuffle_epi8(v, order);
    return _mm256_permutevar8x32_epi32(lanes, _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 7, 7));
}
AVX2 inline __m256i reverseOrder()
{
    return _mm256_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1, 2, 1, 0, 6, 5, 4, 10, 9,
        8, 14, 13, 12, -1, -1, -1, -1);
}
AVX2 void bgr24To888Avx2(const uchar* s, uchar* d, int w)
{
    const Shuffles256 m(reverse24());
    int x = 0;
    for (; x + 32 <= w; x += 32) {
        const uchar* p = s + 3 * x;
        // The low lanes take pixels 0-15 and the high lanes 16-31, 48 bytes further on, so
        // reverse24() serves both unchanged.
        const __m256i a = load2(p, p + 48), b = load2(p + 16, p + 64), c = load2(p + 32, p + 80);
        const __m256i o0
            = _mm256_or_si256(_mm256_shuffle_epi8(a, m.m[0][0]), _mm256_shuffle_epi8(b, m.m[0][1]));
        const __m256i o1 = _mm256_or_si256(
            _mm256_or_si256(_mm256_shuffle_epi8(a, m.m[1][0]), _mm256_shuffle_epi8(b, m.m[1][1])),
            _mm256_shuffle_epi8(c, m.m[1][2]));
        const __m256i o2
            = _mm256_or_si256(_mm256_shuffle_epi8(b, m.m[2][1]), _mm256_shuffle_epi8(c, m.m[2][2]));
        storeLanes3(d + 3 * x, o0, o1, o2);
    }
    bgr24To888Sse(s + 3 * x, d + 3 * x, w - x);
}

AVX2 void bgrx32To888Avx2(const uchar* s, uchar* d, int w)
{
    const __m256i order = reverseOrder();
    // The store at pixel x covers 32 bytes, reaching into pixel x + 10, so 11 pixels must remain:
    // with w = 11 it writes 32 of the row's 33 bytes. The 8 surplus zero bytes are overwritten by
    // the next step or by the narrower loop.
    int x = 0;
    // Each step stores 32 bytes for 24: the last pixels are left to the narrower loop.
    for (; x + 11 <= w; x += 8)
        store(d + 3 * x, pack888(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + 4 * x)), order));
    bgrx32To888Sse(s + 4 * x, d + 3 * x, w - x);
}

AVX2 void bgr24To32Avx2(const uchar* s, QRgb* d, int w)
{
    const __m256i spread = _mm256_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1, 0, 1, 2, -1,
        3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
    // Twelve bytes, three words, are needed in each lane: words 0-2 for pixels 0-3 and words 3-5
    // for pixels 4-7. The fourth word of each lane is filler that the spread shuffle ignores.
    const __m256i words = _mm256_setr_epi32(0, 1, 2, 3, 3, 4, 5, 6);
    const __m256i opaque = _mm256_set1_epi32(int(0xff000000u));
    int x = 0;
    // A load takes 32 bytes for 24.
    for (; x + 11 <= w; x += 8) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + 3 * x));
        store(d + x,
            _mm256_or_si256(_mm256_shuffle_epi8(_mm256_permutevar8x32_epi32(v, words), spread), opaque));
    }
    bgr24To32Sse(s + 3 * x, d + x, w - x);
}

// Pixels x .. x+31 of a 1-bit row as indices, one a byte.
AVX2 inline __m256i indices1x32(const uchar* s, int x)
{
    const __m256i spread = _mm256_setr_epi8(
        0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 3, 3);
    // In memory order the bytes are 0x80, 0x40 down to 0x01, one for each pixel of a source byte,
    // leftmost first.
    const __m256i bits = _mm256_set1_epi64x(0x0102040810204080ll);
    quint32 four;
    std::memcpy(&four, s + x / 8, 4);
    const __m256i v = _mm256_shuffle_epi8(_mm256_set1_epi32(int(four)), spread);
    return _mm256_and_si256(_mm256_cmpeq_epi8(_mm256_and_si256(v, bits), bits), _mm256_set1_epi8(1));
}
// Pixels x .. x+63 of a 4-bit row as indices: pixels 0-15 and 32-47 in the lanes of first, 16-31 and
// 48-63 in those of second.
AVX2 inline void indices4x64(const uchar* s, int x, __m256i& first, __m256i& second)
{
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + x / 2));
    const __m256i low = _mm256_and_si256(v, _mm256_set1_epi8(15));
    const __m256i high = _mm256_and_si256(_mm256_srli_epi16(v, 4), _mm256_set1_epi8(15));
    first = _mm256_unpacklo_epi8(high, low);
    second = _mm256_unpackhi_epi8(high, low);
}

AVX2 void palette1To888Avx2(const uchar* s, uchar* d, int w, const quint32* palette888)
{
    const Blend1& t = blend1();
    const __m256i colour0 = _mm256_set1_epi32(int(palette888[0]));
    const __m256i colour1 = _mm256_set1_epi32(int(palette888[1]));
    __m256i c0[3], c1[3], byteOf[3], bitOf[3];
    for (int k = 0; k < 3; ++k) {
        // The tables are aligned to 32 bytes, as these aligned loads require.
        const __m256i channel = _mm256_load_si256(reinterpret_cast<const __m256i*>(t.channel + 32 * k));
        c0[k] = _mm256_shuffle_epi8(colour0, channel);
        c1[k] = _mm256_shuffle_epi8(colour1, channel);
        byteOf[k] = _mm256_load_si256(reinterpret_cast<const __m256i*>(t.byteOf + 32 * k));
        bitOf[k] = _mm256_load_si256(reinterpret_cast<const __m256i*>(t.bitOf + 32 * k));
    }
    int x = 0;
    for (; x + 32 <= w; x += 32) {
        quint32 four;
        std::memcpy(&four, s + x / 8, 4);
        // Every lane holds the four bytes, so an in-lane shuffle reaches each.
        const __m256i v = _mm256_set1_epi32(int(four));
        for (int k = 0; k < 3; ++k) {
            const __m256i bit = _mm256_and_si256(_mm256_shuffle_epi8(v, byteOf[k]), bitOf[k]);
            store(d + 3 * x + 32 * k, _mm256_blendv_epi8(c0[k], c1[k], _mm256_cmpeq_epi8(bit, bitOf[k])));
        }
    }
    // x is a multiple of 32 here, so x / 8 is a whole number of bytes and the narrower function
    // can count its pixels from zero again.
    palette1To888Sse(s + x / 8, d + 3 * x, w - x, palette888);
}

AVX2 void palette4To888Avx2(const uchar* s, uchar* d, int w, const quint32* palette888)
{
    const SmallPalette pal(palette888, 16, SmallPalette::From::Rgb888);
    const __m256i r = broadcast(pal, 0), g = broadcast(pal, 1), b = broadcast(pal, 2);
    const Shuffles256 m(interleave3());
    int x = 0;
    for (; x + 64 <= w; x += 64) {
        __m256i i0, i1;
        indices4x64(s, x, i0, i1);
        // i0's lanes hold pixels 0-15 and 32-47, i1's 16-31 and 48-63: in order, two lanes at a time.
        const __m256i lo = _mm256_permute2x128_si256(i0, i1, 0x20),
                      hi = _mm256_permute2x128_si256(i0, i1, 0x31);
        storePlanar888(
            d + 3 * x, _mm256_shuffle_epi8(r, lo), _mm256_shuffle_epi8(g, lo), _mm256_shuffle_epi8(b, lo), m);
        storePlanar888(d + 3 * x + 96, _mm256_shuffle_epi8(r, hi), _mm256_shuffle_epi8(g, hi),
            _mm256_shuffle_epi8(b, hi), m);
    }
    palette4To888Sse(s + x / 2, d + 3 * x, w - x, palette888);
}

AVX2 void palette1To32Avx2(const uchar* s, QRgb* d, int w, const QRgb* palette)
{
    const SmallPalette pal(palette, 2, SmallPalette::From::Argb32);
    const __m256i r = broadcast(pal, 0), g = broadcast(pal, 1), b = broadcast(pal, 2), a = broadcast(pal, 3);
    int x = 0;
    for (; x + 32 <= w; x += 32) {
        const __m256i i = indices1x32(s, x);
        // The indices are already in pixel order across the two lanes, so unlike the 4-bit case no
        // lane exchange is needed before the lookup.
        storePlanar32(d + x, _mm256_shuffle_epi8(a, i), _mm256_shuffle_epi8(r, i), _mm256_shuffle_epi8(g, i),
            _mm256_shuffle_epi8(b, i));
    }
    palette1To32Sse(s + x / 8, d + x, w - x, palette);
}

AVX2 void palette4To32Avx2(const uchar* s, QRgb* d, int w, const QRgb* palette)
{
    const SmallPalette pal(palette, 16, SmallPalette::From::Argb32);
    const __m256i r = broadcast(pal, 0), g = broadcast(pal, 1), b = broadcast(pal, 2), a = broadcast(pal, 3);
    int x = 0;
    for (; x + 64 <= w; x += 64) {
        __m256i i0, i1;
        indices4x64(s, x, i0, i1);
        const __m256i lo = _mm256_permute2x128_si256(i0, i1, 0x20),
                      hi = _mm256_permute2x128_si256(i0, i1, 0x31);
        storePlanar32(d + x, _mm256_shuffle_epi8(a, lo), _mm256_shuffle_epi8(r, lo),
            _mm256_shuffle_epi8(g, lo), _mm256_shuffle_epi8(b, lo));
        storePlanar32(d + x + 32, _mm256_shuffle_epi8(a, hi), _mm256_shuffle_epi8(r, hi),
            _mm256_shuffle_epi8(g, hi), _mm256_shuffle_epi8(b, hi));
    }
    palette4To32Sse(s + x / 2, d + x, w - x, palette);
}

AVX2 void shift32Avx2(const uchar* s, QRgb* d, int w, const quint32* masks, const int* shifts, quint32 opaque)
{
    __m256i m[4];
    __m128i n[4];
    for (int c = 0; c < 4; ++c) {
        m[c] = _mm256_set1_epi32(int(masks[c]));
        // One count applies to all eight pixels, so it stays in a 128-bit register even for the
        // 256-bit shift.
        n[c] = _mm_cvtsi32_si128(shifts[c]);
    }
    const __m256i o = _mm256_set1_epi32(int(opaque));
    int x = 0;
    for (; x + 8 <= w; x += 8) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + 4 * x));
        __m256i p = o;
        for (int c = 0; c < 4; ++c)
            p = _mm256_or_si256(
                p, _mm256_slli_epi32(_mm256_srl_epi32(_mm256_and_si256(v, m[c]), n[c]), 8 * (3 - c)));
        store(d + x, p);
    }
    shift32Sse(s + 4 * x, d + x, w - x, masks, shifts, opaque);
}

// The same eight pixels a step, four in each lane.
AVX2 inline void addLanes(__m256i pairs16, quint64* acc)
{
    const __m256i wide = _mm256_madd_epi16(pairs16, _mm256_set1_epi16(1));
    // Both lanes hold their channels in the same order, so adding one to the other leaves one
    // 32-bit total a channel.
    const __m128i both = _mm_add_epi32(_mm256_castsi256_si128(wide), _mm256_extracti128_si256(wide, 1));
    alignas(16) quint32 v[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(v), both);
    for (int c = 0; c < 4; ++c)
        acc[c] += v[c];
}

AVX2 void sumSpans32Avx2(const QRgb* row, const int* first, int spans, quint64* sums)
{
    const __m256i group = _mm256_setr_epi8(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15, 0, 4, 8, 12,
        1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15);
    const __m256i ones = _mm256_set1_epi8(1);
    for (int ox = 0; ox < spans; ++ox) {
        const int start = first[ox], end = first[ox + 1];
        int x = start;
        quint64 bgra[4] = {};
        while (x + 8 <= end) {
            __m256i acc = _mm256_setzero_si256();
            for (int steps = 0; steps < stepsPer16 && x + 8 <= end; ++steps, x += 8) {
                const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + x));
                acc = _mm256_add_epi16(acc, _mm256_maddubs_epi16(_mm256_shuffle_epi8(v, group), ones));
            }
            addLanes(acc, bgra);
        }
        // What is left, fewer than eight: the narrower loop's, as one span of its own.
        const int rest[2] = { x, end };
        // The narrower function adds to what it finds, so this must start at zero. It comes back
        // alpha first while bgra is blue first, which is why the two are indexed in opposite
        // directions below.
        quint64 tail[4] = {};
        sumSpans32Sse(row, rest, 1, tail);
        quint64* out = sums + 4 * size_t(ox);
        out[0] += bgra[3] + tail[0];
        out[1] += bgra[2] + tail[1];
        out[2] += bgra[1] + tail[2];
        out[3] += bgra[0] + tail[3];
    }
}

AVX2 void sumSpans888Avx2(const uchar* row, int width, const int* first, int spans, quint64* sums)
{
    const __m256i group = _mm256_setr_epi8(0, 3, 6, 9, 1, 4, 7, 10, 2, 5, 8, 11, -1, -1, -1, -1, 0, 3, 6, 9,
        1, 4, 7, 10, 2, 5, 8, 11, -1, -1, -1, -1);
    const __m256i ones = _mm256_set1_epi8(1);
    for (int ox = 0; ox < spans; ++ox) {
        const int start = first[ox], end = first[ox + 1];
        int x = start;
        // The second lane's load takes 16 bytes from pixel x + 4 on.
        const int vectorEnd = std::min(end, width - 2);
        quint64 rgb[4] = {};
        // The second load starts at byte 3x + 12 and ends in byte 3x + 27, part of pixel x + 9,
        // which x + 8 <= width - 2 keeps inside the row.
        while (x + 8 <= vectorEnd) {
            __m256i acc = _mm256_setzero_si256();
            for (int steps = 0; steps < stepsPer16 && x + 8 <= vectorEnd; ++steps, x += 8) {
                const __m256i v = load2(row + 3 * x, row + 3 * x + 12);
                acc = _mm256_add_epi16(acc, _mm256_maddubs_epi16(_mm256_shuffle_epi8(v, group), ones));
            }
            addLanes(acc, rgb);
        }
        // Near the right edge up to nine pixels can be left, not just seven, since vectorEnd stops
        // two short of the row. The narrower function gets the full width, so its own bound still
        // holds.
        const int rest[2] = { x, end };
        quint64 tail[4] = {};
        sumSpans888Sse(row, width, rest, 1, tail);
        quint64* out = sums + 4 * size_t(ox);
        // Counts alpha for the pixels done here alone; tail[0] already has 255 for each of the
        // rest.
        out[0] += quint64(x - start) * 255 + tail[0];
        out[1] += rgb[0] + tail[1];
        out[2] += rgb[1] + tail[2];
        out[3] += rgb[2] + tail[3];
    }
}

#undef AVX2

RowPath bestPath()
{
    // Needed if a static initialiser gets here before the runtime has filled in the CPU data, and
    // harmless otherwise.
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2"))
        return RowPath::Avx2;
    // Both are required: the byte shuffles and _mm_maddubs_epi16 are SSSE3, the blend is SSE4.1.
    if (__builtin_cpu_supports("ssse3") && __builtin_cpu_supports("sse4.1"))
        return RowPath::Sse41;
    return RowPath::Scalar;
}

#else

RowPath bestPath()
{
    return RowPath::Scalar;
}

#endif

RowPath clamped(RowPath path)
{
    // The CPU is asked once. The comparison relies on RowPath's values growing from Scalar through
    // Sse41 to Avx2: asking for Avx2 where the best is Sse41 gives Sse41.
    static const RowPath best = bestPath();
    return int(path) <= int(best) ? path : best;
}

RowPath initialPath()
{
    // The value must match a name from rowPathName() exactly. Unset, empty or unknown text falls
    // through to the best path, and a path beyond the CPU is lowered rather than refused.
    const QByteArray asked = qgetenv("PIKOMIRU_ROW_PATH");
    for (RowPath p : { RowPath::Scalar, RowPath::Sse41, RowPath::Avx2 })
        if (asked == rowPathName(p))
            return clamped(p);
    return clamped(RowPath::Avx2);
}

std::atomic<RowPath>& chosen()
{
    // The environment is read on the first call alone, so changing the variable later has no
    // effect; setRowPath() does.
    static std::atomic<RowPath> path { initialPath() };
    return path;
}

} // namespace

RowPath rowPath()
{
    // Relaxed order is enough, as the value stands alone: no other data is handed from one thread
    // to another by it.
    return chosen().load(std::memory_order_relaxed);
}

void setRowPath(RowPath path)
{
    // Stores the lowered path, so rowPath() may afterwards give less than was asked for. A
    // RowConverter already made keeps the path it started with.
    chosen().store(clamped(path), std::memory_order_relaxed);
}

std::vector<RowPath> supportedRowPaths()
{
    std::vector<RowPath> paths;
    // A path is supported when clamped() leaves it unchanged. Scalar always qualifies, so the list
    // is never empty, and it runs from the narrowest to the widest.
    for (RowPath p : { RowPath::Scalar, RowPath::Sse41, RowPath::Avx2 })
        if (clamped(p) == p)
            paths.push_back(p);
    return paths;
}

const char* rowPathName(RowPath path)
{
    // These strings are also what initialPath() accepts, so renaming one changes the values the
    // environment variable takes.
    switch (path) {
    case RowPath::Sse41:
        return "sse4.1";
    case RowPath::Avx2:
        return "avx2";
    case RowPath::Scalar:
        break;
    }
    return "scalar";
}

const RowKernels& rowKernels(RowPath path)
{
    // The tables are static, so the returned reference stays valid for as long as the program runs
    // and can be kept. The scalar one holds whatever RowKernels sets by default.
    static const RowKernels scalar;
#ifdef PIKOMIRU_X86
    // Filled in on the first call and constant from then on. A kernel added to RowKernels has to
    // be set here and in the AVX2 table to be used on both paths.
    static const RowKernels sse = [] {
        RowKernels k;
        k.bgr24To888 = bgr24To888Sse;
        k.bgrx32To888 = bgrx32To888Sse;
        k.bgr24To32 = bgr24To32Sse;
        k.palette1To888 = palette1To888Sse;
        k.palette4To888 = palette4To888Sse;
        k.palette1To32 = palette1To32Sse;
        k.palette4To32 = palette4To32Sse;
        k.shift32 = shift32Sse;
        k.sumSpans32 = sumSpans32Sse;
        k.sumSpans888 = sumSpans888Sse;
        return k;
    }();
    static const RowKernels avx2 = [] {
        RowKernels k;
        k.bgr24To888 = bgr24To888Avx2;
        k.bgrx32To888 = bgrx32To888Avx2;
        k.bgr24To32 = bgr24To32Avx2;
        k.palette1To888 = palette1To888Avx2;
        k.palette4To888 = palette4To888Avx2;
        k.palette1To32 = palette1To32Avx2;
        k.palette4To32 = palette4To32Avx2;
        k.shift32 = shift32Avx2;
        k.sumSpans32 = sumSpans32Avx2;
        k.sumSpans888 = sumSpans888Avx2;
        return k;
    }();
    // Clamping again here means that a caller passing Avx2 directly on a lesser CPU gets functions
    // it can run instead of an illegal instruction.
    switch (clamped(path)) {
    case RowPath::Avx2:
        return avx2;
    case RowPath::Sse41:
        return sse;
    case RowPath::Scalar:
        break;
    }
#endif
    return scalar;
}

} // namespace bmp::detail
