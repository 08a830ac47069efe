/*
 * Imitates text drawing with solid cells. The font and spacing set on a context are remembered
 * there and read by both measuring and drawing, which share the same step per character, so call
 * the setters first. A shared TextFake can force failures and keeps the counts.
 */
#include "platform/text_renderer.h"

#include <algorithm>

namespace {
// Handed out as an HDC and cast back by Context, so these functions accept only handles made by
// TextCreateDC.
struct TextContext {
    NativeDC dc;
    NativeFont font;  // the context's own font until another is selected
    int32_t spacing = 0;
};

TextContext* Context(HDC dc) {
    return reinterpret_cast<TextContext*>(dc);
}
}  // namespace

TextFake& TheTextFake() {
    static TextFake fake;
    return fake;
}

HDC TextCreateDC() {
    ++TheTextFake().liveDCs;
    return reinterpret_cast<HDC>(new TextContext());
}

void TextDeleteDC(HDC dc) {
    if (dc != nullptr) {
        --TheTextFake().liveDCs;
        delete Context(dc);
    }
}

bool TextSelectFont(HDC dc, HFONT font) {
    if (dc == nullptr) {
        return false;
    }
    // The -1 "no font" handle is refused, as GDI refuses any handle that is not a font.
    if (font == reinterpret_cast<HFONT>(intptr_t(-1))) {
        return false;
    }
    if (font != nullptr) {
        // The font is copied, so later changes to the caller's object have no effect here.
        Context(dc)->font = *font;
    }
    return true;
}

void TextSetSpacing(HDC dc, int32_t spacing) {
    if (dc != nullptr) {
        Context(dc)->spacing = spacing;
    }
}

bool TextMeasure(HDC dc, const char*, size_t length, int32_t* width, int32_t* height) {
    if (dc == nullptr || TheTextFake().failMeasure) {
        return false;
    }
    const TextContext* c = Context(dc);
    *width = int32_t(length) * (c->font.charWidth + c->spacing);
    *height = c->font.height;
    return true;
}

bool TextRender(HDC dc, const char* text, size_t length, int32_t width, int32_t height, uint32_t stride,
                std::vector<uint8_t>* mask) {
    if (dc == nullptr || TheTextFake().failRender || width < 1 || height < 1) {
        return false;
    }
    const TextContext* c = Context(dc);
    const int32_t cell = c->font.charWidth + c->spacing;
    // Columns are clipped to width, not stride, so stride must be at least width.
    std::vector<uint8_t> out(size_t(stride) * height, 0);
    for (size_t i = 0; i < length; ++i) {
        const unsigned char ch = static_cast<unsigned char>(text[i]);
        // A skipped character still takes up its cell, since positions come from the index i.
        if (ch <= ' ' || ch == 0x7F) {
            continue;
        }
        const int32_t left = int32_t(i) * cell;
        // With charWidth 8 and spacing 0, character 1 has left 8 and right 15, filling columns 8
        // to 14.
        const int32_t right = std::min(width, left + c->font.charWidth - 1);
        for (int32_t y = 0; y < std::min(height, c->font.height); ++y) {
            // Negative spacing can push left below zero.
            for (int32_t x = std::max(0, left); x < right; ++x) {
                out[size_t(y) * stride + x] = 1;
            }
        }
    }
    mask->swap(out);
    ++TheTextFake().renders;
    return true;
}
