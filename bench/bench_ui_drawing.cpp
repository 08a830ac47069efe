// Drawing costs on the editor's 373 x 294 canvas: what one frame of the widget host
// spends on a full-canvas fill, the credits screen's 40-pass smear over its title line,
// the backdrop's band (drawn only when the window moves) and a rotation of the surface.
#include <benchmark/benchmark.h>

#include <vector>

#include "ui/box_widget.h"
#include "ui/effect_widget.h"

namespace {

constexpr int32_t CANVAS_W = 373, CANVAS_H = 294;

struct Surface {
    std::vector<uint32_t> pixels = std::vector<uint32_t>(size_t(CANVAS_W) * CANVAS_H, 0x203040);
    void* bits = pixels.data();
    PixelFormat format = MakeFormat();
    static PixelFormat MakeFormat() {
        PixelFormat f = {};
        f.bitsPerPixel = 32;
        return f;
    }
    void Draw(Widget& w) { w.Draw(&bits, &format, CANVAS_W, CANVAS_W, CANVAS_H); }
};

void BM_BoxFill(benchmark::State& state) {
    Surface s;
    BoxWidget box(nullptr, 0);
    box.style = BOX_FILLED;
    box.colour = 0x808080;
    box.SetTransparency(uint32_t(state.range(0)));
    box.SetRect(0, 0, CANVAS_W, CANVAS_H);
    for (auto _ : state) {
        s.Draw(box);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * CANVAS_W * CANVAS_H);
}
BENCHMARK(BM_BoxFill)->Arg(0)->Arg(128);

void BM_Effect(benchmark::State& state) {
    Surface s;
    for (size_t i = 0; i < s.pixels.size(); i += 7) {
        s.pixels[i] = 0xFFFFFF;
    }
    EffectWidget e(nullptr, 0);
    e.colour = 0x3C3C3C;
    switch (state.range(0)) {
    case 0:  // the credits title line, enlarged by 2 pixels, at the most passes it uses
        e.effectFlags = EFFECT_BLUR;
        e.value = 40;
        e.SetRect(80, 40, 214, 24);
        break;
    case 1:  // the editor's backdrop
        e.effectFlags = EFFECT_BAND;
        e.paramA = 255;
        e.paramB = 100;
        e.paramC = 150;
        e.SetTransparency(100);
        e.SetRect(2, 2, 369, 290);
        break;
    default:  // the credits finale's rotation
        e.effectFlags = EFFECT_ROTATE;
        e.paramA = CANVAS_W / 2;
        e.paramB = CANVAS_H / 2;
        e.cosine = 0.9950041652780258;
        e.sine = 0.09983341664682815;
        e.SetRect(0, 0, CANVAS_W, CANVAS_H);
        break;
    }
    for (auto _ : state) {
        s.Draw(e);
        benchmark::ClobberMemory();
    }
}
// effect 0: smear of 40 passes, 1: band, 2: rotation
BENCHMARK(BM_Effect)->Arg(0)->Arg(1)->Arg(2)->ArgName("effect");

}  // namespace
