// Reading back what a window shows and writing it as a PNG, for the editor harness and
// the in-process editor tests: pixels as 0x00RRGGBB words, row by row from the top.
#pragma once

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// Copies pixels out of a device context, a window or a bitmap and writes them as a PNG. The window
// and bitmap readers each obtain a device context and hand it to ReadDcPixels, so images from
// either source have the same layout and can be compared with ==. WritePixelsPng assembles the
// whole file in memory with the editor_png helpers, then writes it in one call. At does no range
// check: in an image 10 wide, (3, 2) is word 23.
struct EditorPixels {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> rgb;
    uint32_t At(int x, int y) const { return rgb[size_t(y) * width + x]; }
    bool operator==(const EditorPixels& o) const { return width == o.width && height == o.height && rgb == o.rgb; }
};

// A rectangle of a device context, read through a 32-bit DIB section.
inline EditorPixels ReadDcPixels(HDC source, int x, int y, int width, int height) {
    EditorPixels p;
    p.width = width;
    p.height = height;
    BITMAPINFO bi = {};
    bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
    bi.bmiHeader.biWidth = width;
    // A negative height makes the DIB top-down, so row 0 comes first in memory. Rows of 32-bit
    // pixels need no padding, which lets the copy below treat the bits as one run.
    bi.bmiHeader.biHeight = -height;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HDC memory = CreateCompatibleDC(source);
    HBITMAP dib = CreateDIBSection(memory, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    // A failed DIB yields a black image of the requested size, so At stays in range but the caller
    // gets no error.
    if (dib == nullptr) {
        DeleteDC(memory);
        p.rgb.assign(size_t(width) * height, 0);
        return p;
    }
    HGDIOBJ old = SelectObject(memory, dib);
    BitBlt(memory, 0, 0, width, height, source, x, y, SRCCOPY);
    // GDI may batch the blit; it has to be finished before the bits are read directly.
    GdiFlush();
    const auto* words = static_cast<const uint32_t*>(bits);
    p.rgb.assign(words, words + size_t(width) * height);
    for (uint32_t& v : p.rgb) {
        // The top byte of a BI_RGB pixel carries no colour, so it is cleared to keep it out of
        // comparisons.
        v &= 0xFFFFFF;
    }
    SelectObject(memory, old);
    DeleteObject(dib);
    DeleteDC(memory);
    return p;
}

// What a window shows in a rectangle of its client area, child windows included.
inline EditorPixels ReadWindowPixels(HWND window, int x, int y, int width, int height) {
    HDC dc = GetDC(window);
    EditorPixels p = ReadDcPixels(dc, x, y, width, height);
    ReleaseDC(window, dc);
    return p;
}

inline EditorPixels ReadBitmapPixels(HBITMAP bitmap, int x, int y, int width, int height) {
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    HGDIOBJ old = SelectObject(memory, bitmap);
    EditorPixels p = ReadDcPixels(memory, x, y, width, height);
    SelectObject(memory, old);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return p;
}

namespace editor_png {

inline void Put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(uint8_t(v >> shift));
    }
}

// The mask 0 - (c & 1) is all ones when the low bit is set and zero otherwise, which applies the
// polynomial without a branch.
inline uint32_t Crc32(const uint8_t* data, size_t n) {
    uint32_t c = 0xFFFFFFFFu;
    for (size_t i = 0; i < n; ++i) {
        c ^= data[i];
        for (int k = 0; k < 8; ++k) {
            c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
        }
    }
    return ~c;
}

// The length counts the data alone, while the CRC covers type and data. The type must have four
// characters.
inline void Chunk(std::vector<uint8_t>& png, const char* type, const std::vector<uint8_t>& data) {
    Put32(png, uint32_t(data.size()));
    std::vector<uint8_t> body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    png.insert(png.end(), body.begin(), body.end());
    Put32(png, Crc32(body.data(), body.size()));
}

}  // namespace editor_png

// A 24-bit PNG of stored (uncompressed) deflate blocks.
inline bool WritePixelsPng(const EditorPixels& image, const std::string& path) {
    using namespace editor_png;
    std::vector<uint8_t> raw;
    raw.reserve(size_t(image.height) * (1 + 3 * size_t(image.width)));
    for (int y = 0; y < image.height; ++y) {
        raw.push_back(0);
        for (int x = 0; x < image.width; ++x) {
            const uint32_t v = image.At(x, y);
            raw.push_back(uint8_t(v >> 16));
            raw.push_back(uint8_t(v >> 8));
            raw.push_back(uint8_t(v));
        }
    }
    std::vector<uint8_t> z = {0x78, 0x01};
    uint32_t a = 1, b = 0;
    for (uint8_t c : raw) {
        a = (a + c) % 65521;
        b = (b + a) % 65521;
    }
    size_t at = 0;
    // A stored block holds at most 65535 bytes: 70000 bytes become 65535 flagged 0, then 4465
    // flagged 1 as the last. Testing at the end gives empty input its one final block.
    do {
        const size_t n = raw.size() - at < 65535 ? raw.size() - at : 65535;
        z.push_back(at + n == raw.size() ? 1 : 0);
        z.push_back(uint8_t(n));
        z.push_back(uint8_t(n >> 8));
        z.push_back(uint8_t(~n));
        z.push_back(uint8_t(~n >> 8));
        z.insert(z.end(), raw.begin() + at, raw.begin() + at + n);
        at += n;
    } while (at < raw.size());
    Put32(z, (b << 16) | a);
    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> header;
    Put32(header, uint32_t(image.width));
    Put32(header, uint32_t(image.height));
    header.insert(header.end(), {8, 2, 0, 0, 0});
    Chunk(png, "IHDR", header);
    Chunk(png, "IDAT", z);
    Chunk(png, "IEND", {});
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) {
        return false;
    }
    const bool ok = std::fwrite(png.data(), 1, png.size(), f) == png.size();
    // Closing flushes buffered bytes, so its failure counts too; it comes first so that a short
    // write still closes the file.
    return std::fclose(f) == 0 && ok;
}
