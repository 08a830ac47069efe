// The plug-in object: the engine as the host's audio reaches it. It owns the editor's
// window object and the float work buffers, and converts the interleaved samples of a
// host chunk into the engine's two float channels and back, in place.
//
// The process holds at most one instance; the free functions below work on it. The
// host thread creates and closes it; chunks arrive on the host's audio thread.
#pragma once

#include <atomic>
#include <cstdint>

#include "engine/engine.h"
#include "platform/module_handle.h"
#include "platform/win32_types.h"

class EditorWindow;

class PlugIn : public Engine {
public:
    PlugIn(HMODULE module, HWND parent);
    ~PlugIn() override;

    // Host-object slots: nothing to do.
    int32_t QueryInterface(const void*, void**) override { return 0; }
    uint32_t AddRef() override { return 0; }
    uint32_t Release() override { return 0; }

    // Host thread. From the first call on, chunks are processed.
    void ShowEditor(uint32_t cookie, HWND parent, bool show);
    void Restart();
    // Releases the stream and destroys the editor, keeping the object.
    void Close();
    // The editor's dialog calls this when its window is destroyed.
    void ClearEditor() { editor_ = nullptr; }
    EditorWindow* GetEditor() const { return editor_; }

    // Audio thread. Return the frames processed, n for what is passed through
    // untouched, 0 on failure (the samples are then as they were).
    int32_t ProcessPcm(uint32_t cookie, void* samples, int32_t n, uint32_t bits,
                       uint32_t channels, uint32_t rate);
    int32_t ProcessFloat(uint32_t cookie, float* samples, int32_t n, uint32_t bits,
                         uint32_t channels, uint32_t rate);

    // Grows the four work buffers to count floats each; never shrinks them.
    bool EnsureBuffers(uint32_t count);
    uint32_t GetBufferCapacity() const { return bufferCapacity_; }

    // Stereo readers (with the anti-denormal offsets) and writers.
    void ReadPcm16(uint32_t n, const void* samples, float* left, float* right);
    void ReadPcm8(uint32_t n, const void* samples, float* left, float* right);
    void ReadFloat(uint32_t n, const float* samples, float* left, float* right);
    void WritePcm16(uint32_t n, void* samples, float* left, float* right);
    void WritePcm8(uint32_t n, void* samples, const float* left, const float* right);
    void WriteFloat(uint32_t n, float* samples, const float* left, const float* right);

private:
    // Prepares the engine again when bytes per sample, channels or rate change.
    bool UpdateFormat(uint32_t bits, uint32_t channels, uint32_t rate);
    // The sign of the next frame's offset; advances the counter.
    float NextOffsetSign();
    void ReadPcm(uint32_t n, const uint8_t* samples, uint32_t bytes, uint32_t channels);
    void WritePcm(uint32_t n, uint8_t* samples, uint32_t bytes, uint32_t channels);

    HMODULE module_;
    EditorWindow* editor_ = nullptr;
    float* inLeft_ = nullptr;
    float* inRight_ = nullptr;
    float* outLeft_ = nullptr;
    float* outRight_ = nullptr;
    uint32_t bufferCapacity_ = 0;
    uint8_t denormalCounter_ = 0;
    bool engineOpen_ = false;
    std::atomic<bool> active_{false};
    HWND parentWindow_;
};

// Host thread: makes the instance, activates it and opens the editor. Returns 0.
int32_t CreatePlugIn(uint32_t cookie);
int32_t CreatePlugInWithParent(uint32_t cookie, HWND parent);
// Audio thread: the chunk through the instance; without one the samples stay as they
// are and frames is returned.
int32_t ProcessPlugInPcm(uint32_t cookie, void* samples, int32_t frames, uint32_t bits,
                         uint32_t channels, uint32_t rate);
int32_t ProcessPlugInFloat(uint32_t cookie, float* samples, int32_t frames, uint32_t bits,
                           uint32_t channels, uint32_t rate);
// Host thread: waits for a chunk in progress (handling messages it sends meanwhile),
// then releases the stream, destroys the editor and deletes the instance.
void ClosePlugIn();

void ShowPlugInEditor(uint32_t cookie);
void ShowPlugInEditorEx(uint32_t cookie, HWND parent, bool show);
bool IsPlugInEditorOpen();
HWND GetPlugInEditorWindow();
// The instance, or null; host thread only, between create and close.
PlugIn* CurrentPlugIn();
