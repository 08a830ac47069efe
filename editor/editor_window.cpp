/*
 * Gives the window object a form without windows: Create reports failure and start-minimized is
 * always true.
 */
#include "editor/editor_window.h"

#include "host/plug_in.h"

bool EditorDialog::ReadStartMinimized() { return true; }

EditorWindow::EditorWindow(HINSTANCE module, PlugIn* owner)
    : EditorDialog(owner != nullptr ? static_cast<EngineInterface*>(owner) : nullptr),
      owner_(owner),
      module_(module) {}

bool EditorWindow::Create(HWND, uint32_t, bool) { return false; }
