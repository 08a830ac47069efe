/*
 * Measures and draws text through GDI, using the font and spacing already selected in the context.
 * TextRender borrows that context: it selects an 8-bit bitmap of its own, draws, copies the bytes
 * out and puts the former bitmap back. Set font and spacing before measuring, so the measured size
 * fits the drawing.
 */
#include "platform/text_renderer.h"

#include <cstring>

HDC TextCreateDC() {
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    ReleaseDC(nullptr, screen);
    return dc;
}

void TextDeleteDC(HDC dc) {
    if (dc != nullptr) {
        DeleteDC(dc);
    }
}

bool TextSelectFont(HDC dc, HFONT font) {
    if (dc == nullptr) {
        return false;
    }
    if (font == nullptr) {
        return true;
    }
    const HGDIOBJ old = SelectObject(dc, font);
    // SelectObject returns the replaced font on success, so a null result means the handle was
    // refused.
    return old != nullptr && old != HGDI_ERROR;
}

void TextSetSpacing(HDC dc, int32_t spacing) {
    if (dc != nullptr) {
        SetTextCharacterExtra(dc, spacing);
    }
}

bool TextMeasure(HDC dc, const char* text, size_t length, int32_t* width, int32_t* height) {
    SIZE size = {0, 0};
    if (dc == nullptr || !GetTextExtentPoint32A(dc, text, int(length), &size)) {
        return false;
    }
    *width = size.cx;
    *height = size.cy;
    return true;
}

bool TextRender(HDC dc, const char* text, size_t length, int32_t width, int32_t height, uint32_t stride,
                std::vector<uint8_t>* mask) {
    if (dc == nullptr || width < 1 || height < 1) {
        return false;
    }
    // A two-entry palette: black is 0 and white is 1, so any set byte is text.
    struct {
        // BITMAPINFO has room for just one colour, so this struct places two directly behind the
        // header.
        BITMAPINFOHEADER header;
        RGBQUAD colours[2];
    } info = {};
    info.header.biSize = sizeof(BITMAPINFOHEADER);
    info.header.biWidth = width;
    info.header.biHeight = -height;
    info.header.biPlanes = 1;
    info.header.biBitCount = 8;
    info.header.biCompression = BI_RGB;
    // Left at zero, this would mean a full 256-entry palette, reaching past the two colours here.
    info.header.biClrUsed = 2;
    info.colours[1].rgbRed = info.colours[1].rgbGreen = info.colours[1].rgbBlue = 255;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(dc, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS, &bits, nullptr, 0);
    if (bitmap == nullptr || bits == nullptr) {
        if (bitmap != nullptr) {
            DeleteObject(bitmap);
        }
        return false;
    }
    const HGDIOBJ displaced = SelectObject(dc, bitmap);
    SetBkColor(dc, RGB(0, 0, 0));
    SetTextColor(dc, RGB(255, 255, 255));
    bool ok = PatBlt(dc, 0, 0, width, height, BLACKNESS) && TextOutA(dc, 0, 0, text, int(length));
    if (ok) {
        // GDI may batch drawing calls; they must be finished before the pixels are read directly.
        GdiFlush();
        const uint8_t* rows = static_cast<const uint8_t*>(bits);
        // Stride must equal the bitmap's row length, which is width rounded up to 4: width 10
        // needs 12.
        mask->assign(rows, rows + size_t(stride) * height);
    }
    SelectObject(dc, displaced);
    DeleteObject(bitmap);
    return ok;
}
