// Text measuring and rasterising for the drawn labels: a memory device context with a
// font and a character spacing selected, the extent of a string in it, and the string
// drawn white on black into an 8-bit mask. On Windows these are plain GDI calls;
// natively a fake font draws every printable character as a solid cell.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/surface_window.h"

// A memory device context compatible with the screen; null when none can be made.
HDC TextCreateDC();
void TextDeleteDC(HDC dc);
// Selects the font (null leaves the context's own) and answers true when it took.
bool TextSelectFont(HDC dc, HFONT font);
void TextSetSpacing(HDC dc, int32_t spacing);
// The pixel extent of the first length bytes of text; false when measuring fails.
bool TextMeasure(HDC dc, const char* text, size_t length, int32_t* width, int32_t* height);
// Draws the text at (0, 0) of a width x height 8-bit top-down bitmap, white (1) on black
// (0), and copies its stride x height bytes into mask; false leaves mask untouched.
bool TextRender(HDC dc, const char* text, size_t length, int32_t width, int32_t height, uint32_t stride,
                std::vector<uint8_t>* mask);

#ifndef _WIN32
// The fake font: each character cell is charWidth pixels wide (plus the spacing) and
// height pixels high; a printable character other than a space fills its cell but for
// the cell's last column.
struct NativeFont {
    int32_t charWidth = 8;
    int32_t height = 13;
};

// Knobs of the fake text layer.
struct TextFake {
    bool failMeasure = false;
    bool failRender = false;
    int renders = 0;  // successful TextRender calls
    int liveDCs = 0;  // contexts created and not yet deleted

    void Reset() { *this = TextFake(); }
};
TextFake& TheTextFake();
#endif
