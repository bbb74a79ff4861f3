#pragma once

#include <QtGlobal>

// Modified Huffman (ITU-T T.4 one-dimensional) run-length codes, as OS/2 bitmaps use them.
namespace bmp::huffman {

// Longest code in bits; lookups take this many bits, most significant first.
constexpr int peekBits = 13;

struct Code
{
    qint16 run = -1; // pixels; -1 for no code
    quint8 length = 0;
};

// Code for the next peekBits bits of a white (black = false) run, or run -1 when they start no code.
Code lookup(bool white, quint32 next13);

} // namespace bmp::huffman
