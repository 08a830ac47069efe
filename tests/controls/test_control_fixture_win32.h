// Shared pieces of the control window tests under Wine: the library module with its
// generated skins, a parent window that records what the controls post to it, pixel
// read-back of what a window shows, and a lock for the tests that move the pointer.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tools/harness/editor_pixels.h"

struct PostedMessage {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

// Client pixels as 0x00RRGGBB, row by row from the top.
using Pixels = EditorPixels;

// Reads a rectangle of a device context through a 32-bit DIB section.
Pixels ReadPixels(HDC source, int x, int y, int width, int height);
// What a window shows on screen in its client area (child windows included).
Pixels ReadWindow(HWND window);
// A piece of a bitmap.
Pixels ReadBitmap(HBITMAP bitmap, int x, int y, int width, int height);
// Copies a piece of a bitmap over part of an image (to build an expected image).
void PasteBitmap(Pixels& into, int x, int y, HBITMAP bitmap, int srcX, int srcY, int width, int height);
// Writes an image as a 24-bit PNG (stored, uncompressed deflate).
bool WritePng(const Pixels& image, const char* path);

class ControlWindowTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A visible top-level parent of the given client size at (x, y) on the screen; the
    // test is skipped when no top-level window can be made.
    HWND MakeParent(int x, int y, int width, int height, bool topmost = false);
    // Handles every waiting message, so that posted messages reach the parent and
    // pending paints are done.
    void Pump();
    HBITMAP Skin(int id);
    // Expects the control's client area to show frame n of a strip of client-sized frames.
    void ExpectFrame(HWND control, HBITMAP strip, int frame, const std::string& what);
    // The parent's record of posted control messages, taken and cleared.
    std::vector<PostedMessage> TakePosted();

    HMODULE module_ = nullptr;
    HWND parent_ = nullptr;
    std::vector<HBITMAP> skins_;
};

// Serialises the tests that move the shared pointer of the display.
class PointerLock {
public:
    PointerLock();
    ~PointerLock();

private:
    HANDLE mutex_;
};

constexpr uint32_t PARENT_COLOUR = 0x203040;  // the test parent's background, 0x00RRGGBB
