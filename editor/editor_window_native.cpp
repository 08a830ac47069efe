/*
 * Implements the window object where no windows exist: construction only stores its arguments,
 * Create fails, and abandoning has nothing to undo.
 */
#include "editor/editor_window.h"

#include "host/plug_in.h"

bool EditorWindow::failAfterDialogForTest = false;

EditorWindow::EditorWindow(HINSTANCE module, PlugIn* owner)
    : EditorDialog(owner != nullptr ? static_cast<EngineInterface*>(owner) : nullptr),
      owner(owner),
      module(module) {}

EditorWindow::~EditorWindow() = default;

bool EditorWindow::Create(HWND, uint32_t, bool) { return false; }

void EditorWindow::AbandonWindows() {}
