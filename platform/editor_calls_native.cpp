/*
 * Records the editor's system calls in one process-wide fake and answers them from what a test put
 * there. Fonts and bitmaps are heap objects, counted up when made and down when deleted, so the
 * counters show what is still alive. The resource module is kept outside the fake, so resetting
 * the fake leaves it as it was.
 */
#include "platform/editor_calls.h"

#include "platform/text_renderer.h"

EditorCallsFake& TheEditorCallsFake() {
    static EditorCallsFake fake;
    return fake;
}

namespace {
HINSTANCE resourceModule = nullptr;
}

void EditorOpenHelpTopic(HWND window, const std::string& helpPath, uint32_t topic) {
    TheEditorCallsFake().help.push_back({window, helpPath, HH_COMMAND_HELP_CONTEXT, topic});
}

void EditorCloseAllHelp() { TheEditorCallsFake().help.push_back({nullptr, "", HH_COMMAND_CLOSE_ALL, 0}); }

void EditorOpenAddress(const std::string& address) { TheEditorCallsFake().opened.push_back(address); }

HFONT EditorCreateFont(int32_t height, int32_t, const char*) {
    EditorCallsFake& fake = TheEditorCallsFake();
    fake.liveFonts++;
    fake.fontHeights.push_back(height);
    auto* font = new NativeFont;
    // A negative height loses its sign and grows by 2, so -11 gives 13 and a charWidth of 13 / 2 +
    // 1 = 7; a height of zero or more is used as it is.
    font->height = height < 0 ? -height + 2 : height;
    font->charWidth = font->height / 2 + 1;
    return font;
}

void EditorDeleteFont(HFONT font) {
    if (font != nullptr) {
        TheEditorCallsFake().liveFonts--;
        delete font;
    }
}

void EditorSetResourceModule(HINSTANCE module) { resourceModule = module; }
HINSTANCE EditorResourceModule() { return resourceModule; }

HBITMAP EditorLoadBitmap(uint32_t resourceId) {
    EditorCallsFake& fake = TheEditorCallsFake();
    auto it = fake.bitmaps.find(resourceId);
    if (it == fake.bitmaps.end()) {
        return nullptr;
    }
    fake.liveBitmaps++;
    // The caller gets its own copy, so deleting it leaves the scripted bitmap in place for the
    // next load.
    return new NativeBitmap(it->second);
}

void EditorDeleteBitmap(HBITMAP bitmap) {
    if (bitmap != nullptr) {
        TheEditorCallsFake().liveBitmaps--;
        delete bitmap;
    }
}

bool EditorEnableWindow(HWND window, bool enable) {
    EditorCallsFake& fake = TheEditorCallsFake();
    // Looking up a window not seen before adds it as false, so it counts as enabled. The old state
    // has to be read before the assignment below replaces it.
    const bool wasDisabled = fake.disabled[window];
    fake.enables.push_back({window, enable});
    fake.disabled[window] = !enable;
    return wasDisabled;
}

int EditorRand() {
    EditorCallsFake& fake = TheEditorCallsFake();
    if (fake.randValues.empty()) {
        return 0;
    }
    const int value = fake.randValues.front();
    fake.randValues.pop_front();
    return value;
}

void EditorSrand(uint32_t seed) { TheEditorCallsFake().seeds.push_back(seed); }

uint32_t EditorTime() { return TheEditorCallsFake().timeValue; }
