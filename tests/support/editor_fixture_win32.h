// In-process editor tests under Wine: the real editor window made in the test
// executable through a real plug-in object, with every skin loaded from the built
// KvMirelFx.wac. The fixture gives each test its own folder with its own copy of the
// library (the configuration file lands beside it), serialises the editor tests of all
// processes (they share the "Minimized" value and the tray), and offers message pumping, clicks and double-clicks at dialog
// points, the wheel, keys with Ctrl and Shift, pixel probes of what the dialog shows,
// skin frames to compare with, an audio feeder, and PNG screenshots into the build tree.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "editor/editor_window.h"
#include "host/plug_in.h"
#include "settings/settings_block.h"
#include "tools/harness/editor_pixels.h"

class EditorFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Creates the plug-in object and, through it, the editor. shown: "Minimized" is
    // written 0 first, so that the frame shows at once; otherwise the value is removed.
    void OpenEditor(bool shown = true);
    // The plug-in destroys the editor (which saves its state) and is deleted.
    void CloseEditor();

    EditorWindow* Editor() const { return plugIn != nullptr ? plugIn->GetEditor() : nullptr; }
    HWND Frame() const;
    HWND Dialog() const;

    // Gives the keyboard focus back to the editor's frame (the canvas then focuses the
    // widget it had). Another test process showing a window takes the focus away, and
    // the canvas's focused widget with it, so check the canvas's focus after this.
    void RegainFocus();

    // Handles every waiting message (posted, sent, paints).
    void Pump();
    // Pumps for about ms milliseconds.
    void PumpFor(int ms);
    // Pumps until done() or the timeout; returns done().
    bool PumpUntil(const std::function<bool()>& done, int timeoutMs = 3000);

    // The child window of the dialog at dialog point (x, y), or the dialog itself.
    HWND WindowAt(int x, int y) const;
    // A left press and release at a dialog point, as the window under it receives
    // them; then the posted notifications are handled.
    void ClickAt(int x, int y);
    void DoubleClickAt(int x, int y);
    // Wheel notches (120 per notch, positive away from the user) with the pointer at a
    // dialog point, delivered to the frame (the editor's keyboard focus) as Windows does.
    void WheelAt(int x, int y, int delta);
    // A key pressed and released at the frame with Ctrl and Shift held as asked (in
    // this thread's key state; GetAsyncKeyState does not see them).
    void Key(UINT virtualKey, bool ctrl = false, bool shift = false);

    // The canvas (the screens' surface) lies at dialog (26, 26): these take canvas
    // coordinates. A press, moves and a release, as the dialog receives them.
    void ClickCanvas(int x, int y);
    void DragCanvas(int x0, int y0, int x1, int y1);
    void WheelCanvas(int x, int y, int delta) { WheelAt(x + 26, y + 26, delta); }
    // Lets the refresh thread draw a few frames, then reads what the canvas shows.
    void WaitFrames(int frames = 3) { PumpFor(20 * frames + 10); }
    uint32_t CanvasPixel(int x, int y) const { return PixelAt(x + 26, y + 26); }
    EditorPixels CanvasPixels() const { return DialogPixels(26, 26, 373, 294); }

    // What the dialog shows at a point, or in a rectangle (dialog coordinates).
    uint32_t PixelAt(int x, int y) const;
    EditorPixels DialogPixels(int x, int y, int width, int height) const;
    // A skin bitmap of the library (owned by the fixture).
    HBITMAP Skin(uint32_t id);
    // Frame n of a strip of frames of the given size.
    EditorPixels SkinFrame(uint32_t id, int frame, int width, int height);
    // Writes the editor's client area to <build>/screenshots/<name>.png; false on failure.
    bool Screenshot(const std::string& name);

    // Feeds 16-bit stereo PCM through the plug-in from a thread of its own until
    // StopFeeding: a sine of the given peak (1.0 = full scale), or silence for 0.
    void StartFeeding(double peak, uint32_t rate = 44100);
    void SetFeedPeak(double peak) { feedPeak.store(peak); }
    void SetFeedRate(uint32_t rate) { feedRate.store(rate); }
    void StopFeeding();

    // The folder of this test's library copy (with its separator) and its files.
    std::string folder;
    std::string ConfigPath() const { return folder + "KvMirel.cfg"; }
    // Writes the configuration file as the store writes it, with the given version and
    // settings block and no presets.
    void WriteConfig(int16_t version, const SettingsBlock& block) const;
    // The default block opening on a screen (0 equaliser, 1 room, 2 tube amplifier),
    // without the welcome screen or the presets overlay.
    static SettingsBlock NoWelcomeBlock(int32_t screen);
    // The registry values the editor uses.
    static void SetMinimizedValue(bool minimized);
    static void RemoveMinimizedValue();
    static bool ReadMinimizedValue(uint32_t* value);

    HMODULE library = nullptr;
    PlugIn* plugIn = nullptr;
    std::vector<HBITMAP> skins;

private:
    HANDLE lock_ = nullptr;
    bool hadInstallFolder_ = false;
    std::string installFolder_;
    std::thread feeder_;
    std::atomic<bool> feeding{false};
    std::atomic<bool> feederDone{true};
    std::atomic<double> feedPeak{0.0};
    std::atomic<uint32_t> feedRate{44100};
};
