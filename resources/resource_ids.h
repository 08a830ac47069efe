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
