#include <gtest/gtest.h>

#include <functional>

#include "tests/ui/canvas.h"
#include "ui/effect_widget.h"

namespace {

EffectWidget* Effect(uint32_t flags, int32_t x, int32_t y, int32_t w, int32_t h) {
    auto* e = new EffectWidget(nullptr, 0);
    e->effectFlags = flags;
    e->SetRect(x, y, w, h);
    return e;
}


}  // namespace

TEST(EffectWidget, StartsAsAGridWithNoParameters) {
    EffectWidget e(nullptr, 0);
    EXPECT_EQ(e.effectFlags, EFFECT_GRID);
    EXPECT_EQ(e.visible, 0);
    EXPECT_EQ(e.value, 0u);
    EXPECT_EQ(e.paramC, 0);
    Canvas canvas(8, 8, 32);
    e.SetRect(0, 0, 8, 8);
    canvas.Draw(e);  // a grid of pitch 0 draws nothing
    EXPECT_TRUE(canvas.ChangedFrom(0).empty());

    // Pitch 3 on a widget at (1, 1) of 8 x 8 (R = Q = 8): the full lines lie on the
    // surface rows that are multiples of 3, the others get columns 1, 4 and 7.
    e.SetRect(1, 1, 8, 8);
    e.paramC = 3;
    e.colour = 0xFFFFFF;
    Canvas grid(10, 10, 32);
    grid.Draw(e);
    PixelSet expected;
    for (int32_t y = 1; y <= 7; ++y) {
        for (int32_t x = 1; x <= 7; ++x) {
            if (y % 3 == 0 || (x - 1) % 3 == 0) {
                expected.insert({x, y});
            }
        }
    }
    EXPECT_EQ(grid.ChangedFrom(0), expected);
}

TEST(EffectWidget, FillStopsOneColumnAndOneRowShort) {
    struct Case {
        int32_t x, y, w, h;
        PixelSet expected;
    } cases[] = {
        {0, 0, 349, 271, RectPixels(0, 0, 347, 269)},
        {5, 5, 1000, 1000, RectPixels(5, 5, 358, 278)},  // clipped to the surface before the bounds
        {360, 0, 10, 10, {}},                       // absolute x equals the surface width
        {0, 280, 10, 10, {}},
        {-4, -3, 10, 8, RectPixels(0, 0, 4, 3)},
        {3, 3, 1, 1, {}},
    };
    for (const Case& c : cases) {
        std::unique_ptr<EffectWidget> e(Effect(EFFECT_FILL, c.x, c.y, c.w, c.h));
        e->colour = 0xFFFFFF;
        e->SetTransparency(100);
        Canvas canvas(360, 280, 32, 0x202020);
        canvas.Draw(*e);
        EXPECT_EQ(canvas.ChangedFrom(0x202020), c.expected) << c.x << "," << c.y << " " << c.w << "x" << c.h;
        if (!c.expected.empty()) {
            const auto p = *c.expected.begin();
            EXPECT_EQ(canvas.Raw(p.first, p.second), BlendRgb(0x202020, 0xFFFFFF, 100));
        }
        EXPECT_TRUE(canvas.GuardIntact());
    }
}

TEST(EffectWidget, SmearSpreadsColourInPlaceFromTheTopLeft) {
    std::unique_ptr<EffectWidget> e(Effect(EFFECT_BLUR, 0, 0, 9, 9));
    e->value = 1;
    Canvas black(9, 9, 32);
    black.Draw(*e);
    EXPECT_TRUE(black.ChangedFrom(0).empty());

    Canvas canvas(9, 9, 32);
    canvas.SetRaw(4, 4, 0xFFFFFF);
    canvas.Draw(*e);
    // Per channel: 765 >> 4 above and left, (94 * 3 + 1020) >> 4 at the pixel, and the
    // right and lower neighbours see the already smeared values.
    auto grey = [](uint32_t v) { return v << 16 | v << 8 | v; };
    EXPECT_EQ(canvas.Raw(4, 3), grey(47));
    EXPECT_EQ(canvas.Raw(3, 4), grey(47));
    EXPECT_EQ(canvas.Raw(4, 4), grey(81));
    EXPECT_EQ(canvas.Raw(5, 4), grey(16));
    EXPECT_EQ(canvas.Raw(4, 5), grey(16));
    EXPECT_TRUE(canvas.GuardIntact());

    // The pass ends at column R - 2 and row Q - 2: colour in the widget's last column
    // and row reaches no pixel of the smear.
    std::unique_ptr<EffectWidget> small(Effect(EFFECT_BLUR, 0, 0, 5, 5));
    small->value = 1;
    Canvas edges(5, 5, 32);
    edges.SetRaw(4, 2, 0xFFFFFF);
    edges.SetRaw(2, 4, 0xFFFFFF);
    edges.Draw(*small);
    PixelSet whites;
    whites.insert({{4, 2}, {2, 4}});
    EXPECT_EQ(edges.ChangedFrom(0), whites);

    // The smear weighs each field of a 5-6-5 pixel at its own width.
    Canvas16 c16(9, 9, 16);
    c16.SetRaw(4, 4, 0xFFFF);
    c16.Draw(*e);
    EXPECT_EQ(c16.Raw(4, 3), uint32_t((93 >> 4) << 11 | (189 >> 4) << 5 | (93 >> 4)));
}

TEST(EffectWidget, TransitionQuantityIsTheValue) {
    EffectWidget e(nullptr, 0), target(nullptr, 0);
    e.value = 10;
    target.value = 40;
    EXPECT_EQ(e.TransitionValue(), 10);
    EXPECT_EQ(e.TransitionDistance(&target), 30);
    EXPECT_EQ(target.TransitionDistance(&e), -30);
    Widget plain(nullptr, 0);
    EXPECT_EQ(e.TransitionDistance(&plain), 0);
    const struct {
        double position;
        uint32_t value;
    } table[] = {{39.6, 40}, {0.4, 0}, {0.5, 1}, {12.49, 12}};
    for (const auto& row : table) {
        e.TransitionApply(&target, row.position);
        EXPECT_EQ(e.value, row.value) << row.position;
    }
}

TEST(EffectWidget, ShiftsMoveRowsSideways) {
    Canvas canvas(8, 3, 32);
    for (int32_t x = 0; x < 8; ++x) {
        canvas.SetRaw(x, 1, uint32_t(x + 1));
    }
    std::unique_ptr<EffectWidget> left(Effect(EFFECT_SHIFT_LEFT, 0, 1, 8, 2));  // rows 1 to Q - 1 = 1
    left->paramC = 2;
    canvas.Draw(*left);
    // Columns 0..6 take the pixel two to the right; 5 and 6 would read past the row and stay.
    const uint32_t shifted[] = {3, 4, 5, 6, 7, 8, 7, 8};
    for (int32_t x = 0; x < 8; ++x) {
        EXPECT_EQ(canvas.Raw(x, 1), shifted[x]) << x;
    }
    std::unique_ptr<EffectWidget> right(Effect(EFFECT_SHIFT_RIGHT, 0, 1, 8, 2));
    right->paramC = 1;
    canvas.Draw(*right);
    const uint32_t back[] = {3, 3, 4, 5, 6, 7, 8, 7};  // column X is not written
    for (int32_t x = 0; x < 8; ++x) {
        EXPECT_EQ(canvas.Raw(x, 1), back[x]) << x;
    }
    EXPECT_TRUE(canvas.GuardIntact());

    // Away from the surface's edge too: a widget at column 2 leaves column 2 alone.
    std::unique_ptr<EffectWidget> inner(Effect(EFFECT_SHIFT_RIGHT, 2, 1, 6, 2));
    inner->paramC = 1;
    canvas.Draw(*inner);
    const uint32_t innerBack[] = {3, 3, 4, 4, 5, 6, 7, 8};
    for (int32_t x = 0; x < 8; ++x) {
        EXPECT_EQ(canvas.Raw(x, 1), innerBack[x]) << x;
    }
}

TEST(EffectWidget, RotationByZeroRePlotsRowsFromTheSurfacesCorner) {
    const int32_t W = 10, H = 8;
    auto coded = [](int32_t x, int32_t y) { return uint32_t(0x100 * (y + 1) + x + 1); };
    Canvas canvas(W, H, 32);
    for (int32_t y = 0; y < H; ++y) {
        for (int32_t x = 0; x < W; ++x) {
            canvas.SetRaw(x, y, coded(x, y));
        }
    }
    Canvas original = canvas;
    std::unique_ptr<EffectWidget> e(Effect(EFFECT_ROTATE | EFFECT_ROTATE_FROM_COPY, 2, 1, 5, 4));
    e->cosine = 1.0;
    e->paramA = 3;
    e->paramB = 2;
    canvas.Draw(*e);
    // X = 2, Y = 1, R = 6, Q = 4: rows 1..3 get source rows 0..2, pixel k at column 3 + k.
    for (int32_t y = 0; y < H; ++y) {
        for (int32_t x = 0; x < W; ++x) {
            const bool moved = y >= 1 && y <= 3 && x >= 3 && x <= 6;
            EXPECT_EQ(canvas.Raw(x, y), moved ? coded(x - 3, y - 1) : original.Raw(x, y)) << x << "," << y;
        }
    }

    // Without the copy, at the origin, each row reads its own already moved pixels.
    Canvas inPlace = original;
    std::unique_ptr<EffectWidget> f(Effect(EFFECT_ROTATE, 0, 0, W, 6));
    f->cosine = 1.0;
    inPlace.Draw(*f);
    for (int32_t y = 0; y < H; ++y) {
        for (int32_t x = 0; x < W; ++x) {
            const bool filled = y >= 1 && y <= 4 && x >= 1 && x <= 9;
            EXPECT_EQ(inPlace.Raw(x, y), filled ? coded(0, y) : original.Raw(x, y)) << x << "," << y;
        }
    }
}

TEST(EffectWidget, BandOpacityRisesTowardItsCentre) {
    // Half width 4, level 0, flat (B = 0), centre line 5: step 63.75, lines 1..7 at
    // opacities 255, 191, 127, 63, 63, 127, 191.
    std::unique_ptr<EffectWidget> e(Effect(EFFECT_BAND, 0, 0, 12, 12));
    e->paramA = 4;
    e->paramC = 5;
    e->colour = 0xFFFFFF;
    Canvas canvas(12, 12, 32);
    canvas.Draw(*e);
    const uint32_t rows[12] = {0, 0, 64, 128, 192, 192, 128, 64, 0, 0, 0, 0};  // 255 * (256 - a) >> 8
    for (int32_t y = 0; y < 12; ++y) {
        for (int32_t x = 0; x < 12; ++x) {
            const uint32_t v = x == 0 ? 0 : rows[y];
            ASSERT_EQ(canvas.Raw(x, y), v << 16 | v << 8 | v) << x << "," << y;
        }
    }

    // A level at or above the half width leaves no line to draw.
    e->SetTransparency(4);
    Canvas none(12, 12, 32);
    none.Draw(*e);
    EXPECT_TRUE(none.ChangedFrom(0).empty());

    // The backdrop's band: A 255, B 100, level 100 at the editor's canvas.
    std::unique_ptr<EffectWidget> backdrop(Effect(EFFECT_BAND, 2, 2, 369, 290));
    backdrop->paramA = 255;
    backdrop->paramB = 100;
    backdrop->paramC = 140;
    backdrop->colour = 0x3C3C3C;
    backdrop->SetTransparency(100);
    Canvas editor(373, 294, 32);
    editor.Draw(*backdrop);
    EXPECT_FALSE(editor.ChangedFrom(0).empty());
    EXPECT_TRUE(editor.GuardIntact());
    // Every band line runs from (0, i + 100) to (R, i - 100), R = 370, so at column x it
    // lies on row i + 100 - floor(200x / 370). Lines C - 155 .. C - 1 fall from 255 to
    // 101 and lines C .. C + 153 rise from 101 to 254.
    const int32_t C = 140;
    int mismatches = 0;
    for (int32_t y = 0; y < 294; ++y) {
        for (int32_t x = 0; x < 373; ++x) {
            uint32_t want = 0;
            if (x >= 1 && x <= 370 && y >= 1) {
                const int32_t i = y - 100 + (200 * x) / 370;
                if (i >= C - 155 && i < C) {
                    want = BlendRgb(0, 0x3C3C3C, uint32_t(255 - (i - (C - 155))));
                } else if (i >= C && i <= C + 153) {
                    want = BlendRgb(0, 0x3C3C3C, uint32_t(101 + (i - C)));
                }
            }
            if (editor.Raw(x, y) != want && ++mismatches <= 5) {
                ADD_FAILURE() << x << "," << y << ": " << std::hex << editor.Raw(x, y) << " not " << want;
            }
        }
    }
    EXPECT_EQ(mismatches, 0);
}

TEST(EffectWidget, FlagOrderAndReservedBits) {
    auto draw = [](uint32_t flags) {
        std::unique_ptr<EffectWidget> e(Effect(flags, 0, 0, 6, 6));
        e->colour = 0xFFFFFF;
        e->value = 3;
        e->paramC = 2;
        Canvas canvas(6, 6, 32);
        canvas.SetRaw(2, 2, 0x808080);
        canvas.Draw(*e);
        return canvas.ChangedFrom(0);
    };
    const PixelSet untouched = {{2, 2}};
    EXPECT_EQ(draw(32), untouched);
    EXPECT_EQ(draw(64), untouched);
    EXPECT_EQ(draw(64 | EFFECT_ROTATE | EFFECT_BAND), untouched);
    EXPECT_EQ(draw(0), untouched);
    EXPECT_EQ(draw(EFFECT_FILL | EFFECT_BLUR), RectPixels(0, 0, 4, 4));  // the fill alone
}

TEST(EffectWidget, SameEffectsOnEveryDepth) {
    // Fill, smear and band on 24-bit surfaces give the 32-bit results byte for byte.
    const uint32_t flags[] = {EFFECT_FILL, EFFECT_BLUR, EFFECT_BAND, EFFECT_ROTATE, EFFECT_SHIFT_LEFT};
    for (uint32_t f : flags) {
        std::unique_ptr<EffectWidget> e(Effect(f, 1, 1, 9, 7));
        e->colour = 0xC08040;
        e->SetTransparency(60);
        e->value = 2;
        e->paramA = 3;
        e->paramB = 1;
        e->paramC = 3;
        e->cosine = 0.8;
        e->sine = 0.6;
        Canvas c32(11, 9, 32);
        Canvas24 c24(11, 9, 24);
        for (int32_t y = 0; y < 9; ++y) {
            for (int32_t x = 0; x < 11; ++x) {
                const uint32_t v = uint32_t((x * 37 + y * 91) * 0x010203) & 0xFFFFFF;
                c32.SetRaw(x, y, v);
                c24.SetRaw(x, y, v);
            }
        }
        c32.Draw(*e);
        c24.Draw(*e);
        for (int32_t y = 0; y < 9; ++y) {
            for (int32_t x = 0; x < 11; ++x) {
                ASSERT_EQ(c24.Raw(x, y), c32.Raw(x, y)) << f << " at " << x << "," << y;
            }
        }
    }
}

// Every effect, including degenerate parameters, on every depth, at every small size and
// at placements that cross each edge, finishes and writes only inside the surface.
TEST(EffectWidget, EveryEffectStaysInsideTheSurface) {
    struct Setup {
        const char* name;
        std::function<void(EffectWidget&)> apply;
    };
    const Setup setups[] = {
        {"grid", [](EffectWidget& e) { e.effectFlags = EFFECT_GRID; e.paramC = 3; }},
        {"grid negative pitch", [](EffectWidget& e) { e.effectFlags = EFFECT_GRID; e.paramC = -2; }},
        {"fill", [](EffectWidget& e) { e.effectFlags = EFFECT_FILL; e.SetTransparency(70); }},
        {"smear", [](EffectWidget& e) { e.effectFlags = EFFECT_BLUR; e.value = 3; }},
        {"shift left", [](EffectWidget& e) { e.effectFlags = EFFECT_SHIFT_LEFT; e.paramC = 3; }},
        {"shift left backwards", [](EffectWidget& e) { e.effectFlags = EFFECT_SHIFT_LEFT; e.paramC = -40; }},
        {"shift right", [](EffectWidget& e) { e.effectFlags = EFFECT_SHIFT_RIGHT; e.paramC = 2; }},
        {"shift right far", [](EffectWidget& e) { e.effectFlags = EFFECT_SHIFT_RIGHT; e.paramC = 1000; }},
        {"rotate", [](EffectWidget& e) { e.effectFlags = EFFECT_ROTATE; e.cosine = 0.8; e.sine = 0.6; e.paramA = 3; e.paramB = 2; }},
        {"rotate copy", [](EffectWidget& e) { e.effectFlags = EFFECT_ROTATE | EFFECT_ROTATE_FROM_COPY; e.cosine = -0.6; e.sine = 0.8; }},
        {"rotate huge", [](EffectWidget& e) { e.effectFlags = EFFECT_ROTATE; e.cosine = 1e12; e.sine = -3e9; }},
        {"band", [](EffectWidget& e) { e.effectFlags = EFFECT_BAND; e.paramA = 6; e.paramB = 3; e.paramC = 4; }},
        {"band no width", [](EffectWidget& e) { e.effectFlags = EFFECT_BAND; e.paramA = 0; e.paramC = 4; }},
        {"band negative width", [](EffectWidget& e) { e.effectFlags = EFFECT_BAND; e.paramA = -5; }},
        {"band steep", [](EffectWidget& e) { e.effectFlags = EFFECT_BAND; e.paramA = 3; e.paramB = 100000000; }},
    };
    const int32_t offsets[][2] = {{0, 0}, {-3, -2}, {2, 1}, {-100, 0}};
    for (const Setup& s : setups) {
        for (uint32_t bpp : {32u, 24u, 16u}) {
            for (int32_t w = 1; w <= 9; w += 2) {
                for (int32_t h = 1; h <= 9; h += 2) {
                    for (const auto& o : offsets) {
                        for (int32_t grow : {0, 6}) {
                            EffectWidget e(nullptr, 0);
                            e.colour = 0x8090A0;
                            s.apply(e);
                            e.SetRect(o[0], o[1], w + grow, h + grow);
                            bool intact = false;
                            if (bpp == 32) {
                                Canvas c(w, h, 32, 0x102030);
                                c.Draw(e);
                                intact = c.GuardIntact();
                            } else if (bpp == 24) {
                                Canvas24 c(w, h, 24, 0x102030);
                                c.Draw(e);
                                intact = c.GuardIntact();
                            } else {
                                Canvas16 c(w, h, 16, 0x1234);
                                c.Draw(e);
                                intact = c.GuardIntact();
                            }
                            ASSERT_TRUE(intact) << s.name << " " << bpp << " bits " << w << "x" << h << " at "
                                                << o[0] << "," << o[1] << " grown " << grow;
                        }
                    }
                }
            }
        }
    }
}

TEST(EffectWidget, EitherReservedBitStopsRotationAndBand) {
    // Settings under which the band and the rotation do draw on their own.
    auto draw = [](uint32_t flags) {
        std::unique_ptr<EffectWidget> e(Effect(flags, 0, 0, 12, 12));
        e->paramA = 4;
        e->paramC = 5;
        e->cosine = 1.0;
        e->colour = 0xFFFFFF;
        Canvas canvas(12, 12, 32);
        for (int32_t y = 0; y < 12; ++y) {
            canvas.SetRaw(3, y, 0x000100u * uint32_t(y + 1));
        }
        canvas.Draw(*e);
        PixelSet changed;
        for (int32_t y = 0; y < 12; ++y) {
            for (int32_t x = 0; x < 12; ++x) {
                if (canvas.Raw(x, y) != (x == 3 ? 0x000100u * uint32_t(y + 1) : 0u)) {
                    changed.insert({x, y});
                }
            }
        }
        return changed;
    };
    ASSERT_FALSE(draw(EFFECT_BAND).empty());
    ASSERT_FALSE(draw(EFFECT_ROTATE).empty());
    for (uint32_t reserved : {32u, 64u}) {
        EXPECT_TRUE(draw(reserved | EFFECT_BAND).empty()) << reserved;
        EXPECT_TRUE(draw(reserved | EFFECT_ROTATE).empty()) << reserved;
    }
}
