// One headless frame of a world of N components with an empty Update, against its floor: a loop
// of N virtual Update calls on the same components. Also counts the allocations of a steady frame.
// And one full frame of a UI canvas of 200 elements (images and text, 50 of them moved by
// running tweens) drawn offscreen, against its floor: the same 200 textured rectangles drawn by
// a hand-written loop of SDL_Renderer calls on the same renderer.
#include "CountingAllocator.h"
#include "RatioReporter.h"
#include "frame/Components.h"

#include "engine/scene/EngineComponents.h"
#include "engine/play/HeadlessHost.h"
#include "engine/time/TweenManager.h"
#include "engine/scene/World.h"
#include "engine/sdl/SdlGraphics.h"
#include "engine/sdl/SdlPlatform.h"
#include "engine/sdl/SdlRenderer.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace {
double g_UIFrameAllocations = -1;
} // namespace

namespace {

struct FrameWorld {
    explicit FrameWorld(int n) {
        for (int i = 0; i < n; ++i) {
            Engine::GameObject& go = Engine::World::Get().CreateGameObject("O" + std::to_string(i));
            components.push_back(&go.AddComponent<FrameBench::EmptyUpdate>());
        }
        host.Step(2); // everything started, storage grown
    }
    Engine::HeadlessHost host;
    std::vector<Engine::Component*> components;
};

void BM_Frame(benchmark::State& state) {
    FrameWorld world(static_cast<int>(state.range(0)));
    const long before = AllocationCount();
    for (auto _ : state) {
        world.host.Step(1, 1.0 / 60.0);
    }
    state.counters["allocs_per_frame"] = benchmark::Counter(static_cast<double>(AllocationCount() - before),
                                                            benchmark::Counter::kAvgIterations);
}

void BM_FloorFrame(benchmark::State& state) {
    FrameWorld world(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        for (Engine::Component* c : world.components) {
            c->Update();
        }
        benchmark::ClobberMemory();
    }
}

// A canvas of 200 elements in a 10 x 20 grid, images and text labels in turn, drawn offscreen at
// the window's size; 50 images bob up and down on endless tweens.
struct UIWorld {
    UIWorld() {
        Engine::RegisterEngineComponents();
        Engine::InstallSdlGraphics();
        std::string error;
        renderer = Engine::SdlRenderer::Offscreen(Engine::SdlPlatform::WINDOW_WIDTH,
                                                  Engine::SdlPlatform::WINDOW_HEIGHT, error);
        if (!renderer) {
            std::fprintf(stderr, "frame: no offscreen renderer: %s\n", error.c_str());
            std::abort();
        }
        host.SetBackend(nullptr, renderer.get());
        Engine::World& world = Engine::World::Get();
        Engine::GameObject& canvas = world.CreateGameObject("Canvas");
        canvas.AddComponent<Engine::RectTransform>();
        canvas.AddComponent<Engine::Canvas>();
        canvas.AddComponent<Engine::CanvasScaler>();
        int tweens = 0;
        for (int i = 0; i < 200; ++i) {
            Engine::GameObject& go = world.CreateGameObject("E" + std::to_string(i), &canvas);
            auto& rect = go.AddComponent<Engine::RectTransform>();
            rect.anchorMin = rect.anchorMax = {0, 1};
            rect.pivot = {0, 1};
            rect.sizeDelta = {100, 90};
            rect.anchoredPosition = {static_cast<float>(8 + (i % 10) * 107),
                                     static_cast<float>(-8 - (i / 10) * 95)};
            if (i % 2 == 0) {
                auto& image = go.AddComponent<Engine::Image>();
                image.color = {0.2f + 0.004f * i, 0.5f, 0.9f - 0.004f * i, 1};
                if (tweens < 50) {
                    Engine::Tweens::AnchorPos(rect, rect.anchoredPosition + Engine::Vector2(0, -20), 0.5f)
                        .SetLoops(-1, Engine::LoopType::Yoyo)
                        .SetEase(Engine::Ease::InOutSine);
                    ++tweens;
                }
            } else {
                auto& text = go.AddComponent<Engine::Text>();
                text.text = "Item " + std::to_string(i);
                text.fontSize = 28;
            }
        }
        host.Step(3); // started, laid out, text rasterised, storage grown
    }
    ~UIWorld() { host.SetBackend(nullptr, nullptr); }
    Engine::HeadlessHost host;
    std::unique_ptr<Engine::SdlRenderer> renderer;
};

void BM_UIFrame(benchmark::State& state) {
    UIWorld world;
    world.host.Step(120); // past the first text cache sweep
    const long before = AllocationCount();
    long frames = 0;
    for (auto _ : state) {
        world.host.Step(1, 1.0 / 60.0);
        // Offscreen frames are drawn when read; the floor draws each of its frames.
        world.renderer->Rasterise();
        ++frames;
    }
    g_UIFrameAllocations = frames ? static_cast<double>(AllocationCount() - before) / frames : 0;
    state.counters["allocs_per_frame"] = benchmark::Counter(static_cast<double>(AllocationCount() - before),
                                                            benchmark::Counter::kAvgIterations);
}

void BM_FloorDraw(benchmark::State& state) {
    UIWorld world;
    // The rectangles of a frame of the canvas, as SDL calls.
    struct Rect {
        SDL_Texture* texture;
        SDL_Rect source;
        SDL_FRect dest;
        Uint8 r, g, b, a;
    };
    std::vector<Rect> rects;
    const Engine::DrawList& list = Engine::World::Get().Draws();
    auto channel = [](float v) {
        return static_cast<Uint8>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f);
    };
    for (const auto& command : list.Commands()) {
        const Engine::Quad& q = list.QuadAt(command.index);
        SDL_Texture* texture = world.renderer->NativeTexture(q.texture);
        int w = 0, h = 0;
        SDL_QueryTexture(texture, nullptr, nullptr, &w, &h);
        rects.push_back({texture, SDL_Rect{0, 0, w, h}, SDL_FRect{q.dest.x, q.dest.y, q.dest.w, q.dest.h},
                         channel(q.tint.r), channel(q.tint.g), channel(q.tint.b), channel(q.tint.a)});
    }
    if (rects.size() != 200) {
        state.SkipWithError("the canvas did not draw 200 rectangles");
        return;
    }
    SDL_Renderer* sdl = world.renderer->Native();
    for (auto _ : state) {
        SDL_SetRenderDrawBlendMode(sdl, SDL_BLENDMODE_NONE);
        SDL_SetRenderDrawColor(sdl, 18, 18, 26, 255);
        SDL_RenderClear(sdl);
        SDL_SetRenderDrawBlendMode(sdl, SDL_BLENDMODE_BLEND);
        for (const Rect& r : rects) {
            SDL_SetTextureColorMod(r.texture, r.r, r.g, r.b);
            SDL_SetTextureAlphaMod(r.texture, r.a);
            SDL_RenderCopyExF(sdl, r.texture, &r.source, &r.dest, 0.0, nullptr, SDL_FLIP_NONE);
        }
        SDL_RenderPresent(sdl);
    }
}

} // namespace

BENCHMARK(BM_Frame)->Arg(1000);
BENCHMARK(BM_FloorFrame)->Arg(1000);
BENCHMARK(BM_UIFrame);
BENCHMARK(BM_FloorDraw);

namespace {
void PrintRatios(const RatioReporter& r) {
    r.PrintRatio("Frame/Floor N=1000", "BM_Frame/1000", "BM_FloorFrame/1000");
    r.PrintRatio("UIFrame/Floor", "BM_UIFrame", "BM_FloorDraw");
    if (g_UIFrameAllocations >= 0) {
        std::printf("allocs_per_frame: %g\n", g_UIFrameAllocations);
    }
}
} // namespace

TOVIK_BENCH_MAIN_WITH_RATIOS_STEADY(PrintRatios)
