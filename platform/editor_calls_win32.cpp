/*
 * Passes the editor's calls on to Win32 and the C runtime. HTML Help is reached through an address
 * looked up at run time, so without the control the help calls do nothing and the rest still
 * works. Bitmaps are loaded from the stored module, which therefore has to be set before the first
 * load.
 */
#include "platform/editor_calls.h"

#include <shellapi.h>

#include <cstdlib>
#include <ctime>

namespace {

HINSTANCE resourceModule = nullptr;

// HtmlHelpA lives in hhctrl.ocx; it is looked up once, on first use.
typedef HWND(WINAPI* HtmlHelpFunction)(HWND, LPCSTR, UINT, DWORD_PTR);
HtmlHelpFunction HtmlHelpEntry() {
    // The lookup runs once and a null result is kept too, so a failure is not tried again. The
    // control stays loaded, which keeps the returned address valid.
    static HtmlHelpFunction entry = [] {
        HMODULE control = LoadLibraryA("hhctrl.ocx");
        return control != nullptr ? reinterpret_cast<HtmlHelpFunction>(GetProcAddress(control, "HtmlHelpA"))
                                  : nullptr;
    }();
    return entry;
}

}  // namespace

void EditorOpenHelpTopic(HWND window, const std::string& helpPath, uint32_t topic) {
    if (HtmlHelpFunction help = HtmlHelpEntry()) {
        help(window, helpPath.c_str(), HH_COMMAND_HELP_CONTEXT, topic);
    }
}

void EditorCloseAllHelp() {
    if (HtmlHelpFunction help = HtmlHelpEntry()) {
        help(nullptr, nullptr, HH_COMMAND_CLOSE_ALL, 0);
    }
}

void EditorOpenAddress(const std::string& address) {
    ShellExecuteA(nullptr, "open", address.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

HFONT EditorCreateFont(int32_t height, int32_t weight, const char* face) {
    // A negative height asks for that character height, a positive one for the height of the whole
    // cell.
    return CreateFontA(height, 0, 0, 0, weight, FALSE, FALSE, FALSE, 0, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                       DEFAULT_QUALITY, DEFAULT_PITCH, face);
}

void EditorDeleteFont(HFONT font) {
    if (font != nullptr) {
        DeleteObject(font);
    }
}

void EditorSetResourceModule(HINSTANCE module) { resourceModule = module; }
HINSTANCE EditorResourceModule() { return resourceModule; }

HBITMAP EditorLoadBitmap(uint32_t resourceId) {
    // The resource number travels in the low 16 bits of a pointer, so it must not exceed 65535.
    return LoadBitmapA(resourceModule, MAKEINTRESOURCEA(resourceId));
}

void EditorDeleteBitmap(HBITMAP bitmap) {
    if (bitmap != nullptr) {
        DeleteObject(bitmap);
    }
}

bool EditorEnableWindow(HWND window, bool enable) { return EnableWindow(window, enable ? TRUE : FALSE) != 0; }

int EditorRand() { return std::rand(); }
void EditorSrand(uint32_t seed) { std::srand(seed); }
// The cast keeps the low 32 bits of the seconds count, which wrap in 2106.
uint32_t EditorTime() { return static_cast<uint32_t>(std::time(nullptr)); }
