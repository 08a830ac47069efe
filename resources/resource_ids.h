// Numbers of the library's resources, shared by the resource script and the code that
// loads them. Plain defines, so that windres reads this file too.
#pragma once

// Skin bitmaps of the native controls: strips of client-sized frames.
#define IDB_GAIN_GLYPHS 157      // 289 x 81: the gain displays' glyph sheet, cells 19 x 26
#define IDB_LED_METER 158        // 264 x 206: 22 frames of 12 x 206, dark to full
#define IDB_GAIN_KNOB 160        // 135 x 45: 9 frames of 15 x 45
#define IDB_TAB_TUBE_AMP 170     // 76 x 38: normal, selected
#define IDB_TAB_EQUALIZER 171    // 76 x 38: normal, selected
#define IDB_TAB_ROOM 172         // 76 x 38: normal, selected
#define IDB_TOGGLE_PRESETS 173   // 162 x 45: off, on, held
#define IDB_TRAY_BUTTON 251      // 44 x 22: up, down
#define IDB_TOGGLE_POWER 260     // 162 x 45: off, on, held

// Cursors.
#define IDCUR_KNOB_DRAG 269      // the thumb wheel's drag cursor

// The dialog template: an empty child dialog (MS Sans Serif 8, no controls).
#define IDD_EDITOR 101

// The editor's icon group: large and small.
#define IDI_EDITOR 260

// The editor's backgrounds.
#define IDB_CANVAS_BACKGROUND 149   // 373 x 294: behind the canvas's widgets
#define IDB_DIALOG_BACKGROUND 258   // 556 x 485: the dialog's own background

// The canvas's four 23 x 23 corners: colour and alpha bitmaps.
#define IDB_CORNER_TOP_LEFT 185
#define IDB_CORNER_TOP_LEFT_ALPHA 193
#define IDB_CORNER_TOP_RIGHT 199
#define IDB_CORNER_TOP_RIGHT_ALPHA 197
#define IDB_CORNER_BOTTOM_RIGHT 190
#define IDB_CORNER_BOTTOM_RIGHT_ALPHA 189
#define IDB_CORNER_BOTTOM_LEFT 188
#define IDB_CORNER_BOTTOM_LEFT_ALPHA 196

// The equaliser screen's decorations: (alpha, colour) pairs.
#define IDB_EQ_HIGHLIGHT_ALPHA 200  // 18 x 18
#define IDB_EQ_HIGHLIGHT 201
#define IDB_EQ_NODE_ALPHA 202       // 9 x 18
#define IDB_EQ_NODE 203
#define IDB_EQ_HANDLE_LEFT_ALPHA 204  // 8 x 18
#define IDB_EQ_HANDLE_LEFT 205
#define IDB_EQ_HANDLE_RIGHT_ALPHA 206
#define IDB_EQ_HANDLE_RIGHT 207

// The credits screen's pictures.
#define IDB_CREDITS_TITLE 210
#define IDB_CREDITS_GAME_OVER 211
#define IDB_CREDITS_WIN 213

// The welcome screen's picture (212 x 205; its blue channel is its own transparency).
#define IDB_WELCOME 252
