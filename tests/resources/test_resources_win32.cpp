// The editor's resources as the built library carries them: every bitmap at the size
// and depth the editor reads it at, alpha bitmaps that fit their colour bitmaps, corners
// that join the dialog's background, the icon group at both sizes, the empty dialog
// template and the help file beside the library.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "resources/resource_ids.h"

namespace {

HMODULE Library() {
    static HMODULE module = LoadLibraryA("KvMirelFx.wac");
    return module;
}

// A bitmap's pixels as 0x00RRGGBB, rows from the top.
struct Image {
    int width = 0, height = 0;
    std::vector<uint32_t> rgb;
    uint32_t At(int x, int y) const { return rgb[size_t(y) * width + x]; }
};

Image Load(int id) {
    Image image;
    HBITMAP bitmap = LoadBitmapA(Library(), MAKEINTRESOURCEA(id));
    EXPECT_NE(bitmap, nullptr) << "bitmap " << id;
    if (!bitmap) return image;
    BITMAP info = {};
    GetObjectA(bitmap, sizeof info, &info);
    image.width = info.bmWidth;
    image.height = info.bmHeight;
    image.rgb.resize(size_t(image.width) * image.height);
    BITMAPINFO bi = {};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = image.width;
    bi.bmiHeader.biHeight = -image.height;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    HDC screen = GetDC(nullptr);
    EXPECT_EQ(GetDIBits(screen, bitmap, 0, image.height, image.rgb.data(), &bi, DIB_RGB_COLORS), image.height);
    ReleaseDC(nullptr, screen);
    for (uint32_t& v : image.rgb) v &= 0xFFFFFF;
    DeleteObject(bitmap);
    return image;
}

uint32_t Blue(uint32_t rgb) { return rgb & 0xFF; }

TEST(EditorResources, EveryBitmapIsInTheLibraryAtItsSizeAndDepth) {
    ASSERT_NE(Library(), nullptr);
    const struct {
        int id, width, height, bits;  // bits 0: any depth
    } rows[] = {
        {IDB_DIALOG_BACKGROUND, 556, 485, 0},   {IDB_CANVAS_BACKGROUND, 373, 294, 0},
        {IDB_CORNER_TOP_LEFT, 23, 23, 0},       {IDB_CORNER_TOP_LEFT_ALPHA, 23, 23, 0},
        {IDB_CORNER_TOP_RIGHT, 23, 23, 0},      {IDB_CORNER_TOP_RIGHT_ALPHA, 23, 23, 0},
        {IDB_CORNER_BOTTOM_RIGHT, 23, 23, 0},   {IDB_CORNER_BOTTOM_RIGHT_ALPHA, 23, 23, 0},
        {IDB_CORNER_BOTTOM_LEFT, 23, 23, 0},    {IDB_CORNER_BOTTOM_LEFT_ALPHA, 23, 23, 0},
        {IDB_EQ_NODE, 9, 18, 0},                {IDB_EQ_NODE_ALPHA, 9, 18, 0},
        {IDB_EQ_HIGHLIGHT, 18, 18, 0},          {IDB_EQ_HIGHLIGHT_ALPHA, 18, 18, 8},
        {IDB_EQ_HANDLE_LEFT, 8, 18, 0},         {IDB_EQ_HANDLE_LEFT_ALPHA, 8, 18, 0},
        {IDB_EQ_HANDLE_RIGHT, 8, 18, 0},        {IDB_EQ_HANDLE_RIGHT_ALPHA, 8, 18, 0},
        {IDB_CREDITS_TITLE, 349, 271, 24},      {IDB_CREDITS_GAME_OVER, 349, 271, 24},
        {IDB_CREDITS_WIN, 349, 271, 24},        {IDB_WELCOME, 212, 205, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE("bitmap " + std::to_string(row.id));
        // LoadBitmapA (what the editor calls) answers a bitmap of the screen's depth;
        // the resource's own depth shows through a DIB section.
        HBITMAP loaded = LoadBitmapA(Library(), MAKEINTRESOURCEA(row.id));
        ASSERT_NE(loaded, nullptr);
        BITMAP info = {};
        ASSERT_NE(GetObjectA(loaded, sizeof info, &info), 0);
        EXPECT_EQ(info.bmWidth, row.width);
        EXPECT_EQ(info.bmHeight, row.height);
        DeleteObject(loaded);
        if (row.bits) {
            HANDLE dib = LoadImageA(Library(), MAKEINTRESOURCEA(row.id), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION);
            ASSERT_NE(dib, nullptr);
            DIBSECTION section = {};
            ASSERT_EQ(GetObjectA(dib, sizeof section, &section), int(sizeof section));
            EXPECT_EQ(section.dsBmih.biBitCount, row.bits);
            DeleteObject(dib);
        }
    }
}

TEST(EditorResources, AlphaBitmapsFitTheirImagesAndShowAShape) {
    // (colour, alpha, a pixel inside the shape, a pixel outside it)
    const struct {
        int colour, alpha;
        int inX, inY, outX, outY;
    } pairs[] = {
        {IDB_EQ_NODE, IDB_EQ_NODE_ALPHA, 4, 9, 0, 0},
        {IDB_EQ_HIGHLIGHT, IDB_EQ_HIGHLIGHT_ALPHA, 9, 9, 0, 0},
        {IDB_EQ_HANDLE_LEFT, IDB_EQ_HANDLE_LEFT_ALPHA, 5, 9, 0, 0},
        {IDB_EQ_HANDLE_RIGHT, IDB_EQ_HANDLE_RIGHT_ALPHA, 2, 9, 7, 0},
        {IDB_CORNER_TOP_LEFT, IDB_CORNER_TOP_LEFT_ALPHA, 0, 0, 22, 22},
        {IDB_CORNER_TOP_RIGHT, IDB_CORNER_TOP_RIGHT_ALPHA, 22, 0, 0, 22},
        {IDB_CORNER_BOTTOM_RIGHT, IDB_CORNER_BOTTOM_RIGHT_ALPHA, 22, 22, 0, 0},
        {IDB_CORNER_BOTTOM_LEFT, IDB_CORNER_BOTTOM_LEFT_ALPHA, 0, 22, 22, 0},
    };
    for (const auto& p : pairs) {
        SCOPED_TRACE("bitmaps " + std::to_string(p.colour) + " and " + std::to_string(p.alpha));
        const Image colour = Load(p.colour), alpha = Load(p.alpha);
        ASSERT_EQ(colour.width, alpha.width);
        ASSERT_EQ(colour.height, alpha.height);
        // The image widget reads the blue byte; the alpha bitmaps are grey levels.
        for (uint32_t v : alpha.rgb) ASSERT_EQ(v, Blue(v) * 0x010101u);
        EXPECT_EQ(Blue(alpha.At(p.inX, p.inY)), 0u) << "opaque inside the shape";
        EXPECT_EQ(Blue(alpha.At(p.outX, p.outY)), 255u) << "clear outside it";
    }
    // The highlight's alpha is graded (a soft glow), not just on and off.
    const Image glow = Load(IDB_EQ_HIGHLIGHT_ALPHA);
    int graded = 0;
    for (uint32_t v : glow.rgb) graded += Blue(v) > 0 && Blue(v) < 255;
    EXPECT_GT(graded, 20);
    // The handles are mirror images of each other.
    const Image left = Load(IDB_EQ_HANDLE_LEFT_ALPHA), right = Load(IDB_EQ_HANDLE_RIGHT_ALPHA);
    for (int y = 0; y < left.height; ++y) {
        for (int x = 0; x < left.width; ++x) ASSERT_EQ(left.At(x, y), right.At(left.width - 1 - x, y)) << x << "," << y;
    }
}

TEST(EditorResources, CanvasCornersJoinTheDialogBackground) {
    // Where a corner covers the canvas, it shows what the dialog's background shows
    // around the canvas at that place (the canvas lies at (26, 26) in the dialog).
    const Image background = Load(IDB_DIALOG_BACKGROUND);
    const struct {
        int colour, alpha, x, y;
    } corners[] = {
        {IDB_CORNER_TOP_LEFT, IDB_CORNER_TOP_LEFT_ALPHA, 0, 0},
        {IDB_CORNER_TOP_RIGHT, IDB_CORNER_TOP_RIGHT_ALPHA, 350, 0},
        {IDB_CORNER_BOTTOM_RIGHT, IDB_CORNER_BOTTOM_RIGHT_ALPHA, 350, 271},
        {IDB_CORNER_BOTTOM_LEFT, IDB_CORNER_BOTTOM_LEFT_ALPHA, 0, 271},
    };
    ASSERT_EQ(background.width, 556);
    for (const auto& c : corners) {
        SCOPED_TRACE("corner " + std::to_string(c.colour));
        const Image colour = Load(c.colour), alpha = Load(c.alpha);
        ASSERT_EQ(colour.width, 23);
        int opaque = 0;
        for (int y = 0; y < 23; ++y) {
            for (int x = 0; x < 23; ++x) {
                if (Blue(alpha.At(x, y)) != 0) continue;
                ++opaque;
                EXPECT_EQ(colour.At(x, y), background.At(26 + c.x + x, 26 + c.y + y)) << x << "," << y;
            }
        }
        EXPECT_GT(opaque, 10);
        EXPECT_LT(opaque, 23 * 23 / 2) << "the corner rounds the canvas, it does not cover it";
    }
}

TEST(EditorResources, BackgroundShowsWhatTheInvisibleControlsStandFor) {
    // The tab captions' hot areas and the logo link are controls without a skin: the
    // dialog's background alone shows what they are, inside their rectangles.
    const Image background = Load(IDB_DIALOG_BACKGROUND);
    ASSERT_EQ(background.width, 556);
    const RECT areas[] = {{70, 340, 188, 378}, {70, 378, 188, 416}, {70, 416, 188, 454}, {200, 340, 315, 460}};
    auto bright = [&](int x0, int y0, int x1, int y1) {
        int n = 0;
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x) {
                const uint32_t v = background.At(x, y);
                n += (((v >> 16) & 0xFF) * 3 + ((v >> 8) & 0xFF) * 6 + (v & 0xFF)) / 10 > 150;
            }
        }
        return n;
    };
    for (const RECT& r : areas) {
        EXPECT_GT(bright(r.left, r.top, r.right, r.bottom), 60) << r.left << "," << r.top;
    }
    EXPECT_EQ(bright(0, 462, 556, 485), 0) << "the plain panel below them";
}

TEST(EditorResources, WelcomePictureCarriesItsTransparencyInBlue) {
    // The welcome screen draws the picture at transparency 100 with itself as its alpha
    // bitmap: a pixel shows only where 100 + its blue byte stays below 255.
    const Image picture = Load(IDB_WELCOME);
    ASSERT_EQ(picture.width, 212);
    for (int x : {0, picture.width - 1}) {
        for (int y : {0, picture.height - 1}) EXPECT_GE(100 + Blue(picture.At(x, y)), 255u) << x << "," << y;
    }
    size_t shown = 0, strong = 0;
    for (uint32_t v : picture.rgb) {
        shown += 100 + Blue(v) < 255;
        strong += Blue(v) < 40;
    }
    EXPECT_GT(shown, picture.rgb.size() / 10) << "a picture, not a blank";
    EXPECT_LT(shown, picture.rgb.size() * 9 / 10) << "with clear space around it";
    EXPECT_GT(strong, 100u) << "some of it as opaque as the screen allows";
}

TEST(EditorResources, IconGroupHoldsALargeAndASmallImage) {
    HRSRC found = FindResourceA(Library(), MAKEINTRESOURCEA(IDI_EDITOR), MAKEINTRESOURCEA(14));  // RT_GROUP_ICON
    ASSERT_NE(found, nullptr);
    const uint8_t* group = static_cast<const uint8_t*>(LockResource(LoadResource(Library(), found)));
    ASSERT_NE(group, nullptr);
    // GRPICONDIR: reserved, type 1, count; then 14-byte entries starting with width, height.
    ASSERT_EQ(group[2], 1);
    const int count = group[4] | group[5] << 8;
    std::vector<int> sizes;
    for (int i = 0; i < count; ++i) {
        const uint8_t* e = group + 6 + 14 * i;
        EXPECT_EQ(e[0], e[1]);
        sizes.push_back(e[0]);
        EXPECT_EQ(e[6] | e[7] << 8, 32) << "32 bits per pixel with alpha";
    }
    EXPECT_EQ(sizes, (std::vector<int>{32, 16}));
    for (int size : {32, 16}) {
        HICON icon = static_cast<HICON>(LoadImageA(Library(), MAKEINTRESOURCEA(IDI_EDITOR), IMAGE_ICON, size, size, 0));
        ASSERT_NE(icon, nullptr) << size;
        ICONINFO info = {};
        ASSERT_TRUE(GetIconInfo(icon, &info));
        EXPECT_TRUE(info.fIcon);
        BITMAP b = {};
        GetObjectA(info.hbmColor, sizeof b, &b);
        EXPECT_EQ(b.bmWidth, size);
        EXPECT_EQ(b.bmHeight, size);
        DeleteObject(info.hbmColor);
        DeleteObject(info.hbmMask);
        DestroyIcon(icon);
    }
}

TEST(EditorResources, DialogTemplateIsAnEmptyChildWithItsFont) {
    HRSRC found = FindResourceA(Library(), MAKEINTRESOURCEA(IDD_EDITOR), MAKEINTRESOURCEA(5));  // RT_DIALOG
    ASSERT_NE(found, nullptr);
    const auto* words = static_cast<const uint16_t*>(LockResource(LoadResource(Library(), found)));
    ASSERT_NE(words, nullptr);
    // DLGTEMPLATE: style, extended style, control count, x, y, cx, cy; then menu, class
    // and title (each empty: one zero word), then the font's point size and face.
    const uint32_t style = words[0] | uint32_t(words[1]) << 16;
    ASSERT_NE(words[0], 0xFFFF) << "a plain template";
    EXPECT_TRUE(style & WS_CHILD);
    EXPECT_FALSE(style & (WS_POPUP | WS_VISIBLE | WS_CAPTION));
    EXPECT_TRUE(style & DS_SETFONT);
    EXPECT_EQ(words[4], 0) << "no controls";
    EXPECT_EQ(words[9], 0) << "no menu";
    EXPECT_EQ(words[10], 0) << "no class";
    EXPECT_EQ(words[11], 0) << "no title";
    EXPECT_EQ(words[12], 8) << "point size";
    std::string face;
    for (const uint16_t* c = words + 13; *c; ++c) face += char(*c);
    EXPECT_EQ(face, "MS Sans Serif");
}

// The help file's path beside the library.
std::string HelpPath() {
    char path[MAX_PATH] = {};
    EXPECT_GT(GetModuleFileNameA(Library(), path, MAX_PATH), 0u);
    std::string help = path;
    return help.substr(0, help.find_last_of("\\/") + 1) + "KvMirel.chm";
}

TEST(EditorResources, HelpFileLiesBesideTheLibrary) {
    const std::string help = HelpPath();
    HANDLE file = CreateFileA(help.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << help;
    char magic[4] = {};
    DWORD read = 0;
    ReadFile(file, magic, 4, &read, nullptr);
    CloseHandle(file);
    EXPECT_EQ(std::string(magic, read), "ITSF");
}

TEST(EditorResources, HtmlHelpOpensEveryTopicOfTheHelpFile) {
    // The system's viewer reads the context map: each of the editor's topics opens a
    // help window, a number outside the map opens none. (This viewer renders no page,
    // so what the window shows is not checked here.)
    HWND probe = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    if (!probe) GTEST_SKIP() << "no display for help windows";
    DestroyWindow(probe);
    using HtmlHelpFn = HWND(WINAPI*)(HWND, LPCSTR, UINT, DWORD_PTR);
    HMODULE viewer = LoadLibraryA("hhctrl.ocx");
    ASSERT_NE(viewer, nullptr);
    const auto htmlHelp = reinterpret_cast<HtmlHelpFn>(reinterpret_cast<void*>(GetProcAddress(viewer, "HtmlHelpA")));
    ASSERT_NE(htmlHelp, nullptr);
    const UINT BY_CONTEXT = 0x000F, CLOSE_ALL = 0x0012;  // HH_HELP_CONTEXT, HH_CLOSE_ALL
    const std::string help = HelpPath();
    for (DWORD topic : {1, 4, 6, 11, 16, 17, 18, 19, 20, 23, 28}) {
        HWND window = htmlHelp(GetDesktopWindow(), help.c_str(), BY_CONTEXT, topic);
        EXPECT_NE(window, nullptr) << "topic " << topic;
        if (window) {
            char title[128] = {};
            GetWindowTextA(window, title, sizeof title);
            EXPECT_STREQ(title, "Korvane Mirel Help") << "topic " << topic;
        }
        htmlHelp(nullptr, nullptr, CLOSE_ALL, 0);
    }
    EXPECT_EQ(htmlHelp(GetDesktopWindow(), help.c_str(), BY_CONTEXT, 5), nullptr) << "no topic 5";
    htmlHelp(nullptr, nullptr, CLOSE_ALL, 0);
}

}  // namespace
