// A font for widget tests: the fake font natively, a stock fixed-pitch font under Wine.
#pragma once

#include "platform/text_renderer.h"

inline HFONT TestFont() {
#ifdef _WIN32
    return static_cast<HFONT>(GetStockObject(ANSI_FIXED_FONT));
#else
    static NativeFont font{6, 11};
    return &font;
#endif
}
