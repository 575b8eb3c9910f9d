// One headless frame of a world of N components with an empty Update, against its floor: a loop
// of N virtual Update calls on the same components. Also counts the allocations of a steady frame.
// And one full frame of a UI canvas of 200 elements (images and text, 50 of them moved by
// running tweens) drawn offscreen, against its floor: the same 200 textured rectangles drawn by
// a hand-written loop of SDL_Renderer calls on the same renderer.
// And the UI's own cost, without a rasteriser to hide it: a frame of 200 images in a tree four
// levels deep, 50 moved by running tweens, on the null renderer, against a hand-written walk of
// the same tree in plain structs computing the same rectangles, tween values and quad list.
#include "CountingAllocator.h"
#include "RatioReporter.h"
#include "frame/Components.h"

#include "engine/core/Application.h"
#include "engine/null/NullRenderer.h"
#include "engine/scene/EngineComponents.h"
#include "engine/time/Ease.h"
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
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace {
// Both figures are kept here for PrintRatios because the reporter stores only times. Negative
// means the benchmark never got as far as measuring, for example when a filter left it out, and
// its line is then not printed. Each run overwrites the value, so the last run's figure is the one
// shown.
double g_UIFrameAllocations = -1;
double g_UIFrameCpuAllocations = -1;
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
    // Declared first, so the host exists before the constructor body creates objects and outlives
    // the raw component pointers below.
    Engine::HeadlessHost host;
    std::vector<Engine::Component*> components;
};

void BM_Frame(benchmark::State& state) {
    FrameWorld world(static_cast<int>(state.range(0)));
    const long before = AllocationCount();
    for (auto _ : state) {
        world.host.Step(1, 1.0 / 60.0);
    }
    // kAvgIterations divides the total by the iteration count, so 1000 allocations over 500 frames
    // show as 2.
    state.counters["allocs_per_frame"] = benchmark::Counter(static_cast<double>(AllocationCount() - before),
                                                            benchmark::Counter::kAvgIterations);
}

void BM_FloorFrame(benchmark::State& state) {
    FrameWorld world(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        // Goes through the base pointer with no world step around it, so the gap to BM_Frame is
        // what the engine adds to the bare calls.
        for (Engine::Component* c : world.components) {
            c->Update();
        }
        // Makes the compiler assume that memory has been read, so it can't drop or merge the
        // writes of successive iterations.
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
            // The constructor has no benchmark state to mark as skipped, so a missing renderer
            // ends the whole process.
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
            // Anchors and pivot all sit at the parent's top left corner with y pointing up, which
            // is why rows further down have more negative positions.
            rect.anchorMin = rect.anchorMax = {0, 1};
            rect.pivot = {0, 1};
            rect.sizeDelta = {100, 90};
            // Element 23 is in column 3, row 2: x = 8 + 3 * 107 = 329 and y = -8 - 2 * 95 = -198.
            // A size of 100 x 90 leaves gaps of 7 and 5 between neighbours.
            rect.anchoredPosition = {static_cast<float>(8 + (i % 10) * 107),
                                     static_cast<float>(-8 - (i / 10) * 95)};
            if (i % 2 == 0) {
                auto& image = go.AddComponent<Engine::Image>();
                // Stays within 0 to 1 over the whole grid: at i = 198 red is 0.992 and blue 0.108.
                image.color = {0.2f + 0.004f * i, 0.5f, 0.9f - 0.004f * i, 1};
                // Images have even numbers, so the 50 moving ones are elements 0, 2, 4 and so on
                // up to 98.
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
    // Members are destroyed in reverse order, the renderer before the host, so the host has to let
    // go of the renderer here first.
    ~UIWorld() { host.SetBackend(nullptr, nullptr); }
    Engine::HeadlessHost host;
    std::unique_ptr<Engine::SdlRenderer> renderer;
};

void BM_UIFrame(benchmark::State& state) {
    UIWorld world;
    world.host.Step(120); // past the first text cache sweep
    // Read after the warm-up steps, so that building the scene and growing its storage don't count
    // towards a frame.
    const long before = AllocationCount();
    long frames = 0;
    for (auto _ : state) {
        world.host.Step(1, 1.0 / 60.0);
        ++frames;
    }
    // The guard avoids a division by zero if the loop made no pass.
    g_UIFrameAllocations = frames ? static_cast<double>(AllocationCount() - before) / frames : 0;
    state.counters["allocs_per_frame"] = benchmark::Counter(static_cast<double>(AllocationCount() - before),
                                                            benchmark::Counter::kAvgIterations);
}

// Turns the draw list left by the world's last step into ready SDL arguments, then times only the
// replay of those calls. No step is taken afterwards, so the tweened images stay where they were,
// and the textures remain valid because the world lives until the function returns.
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
    // Rounds to the nearest byte: 0.5 gives 127.5 + 0.5 = 128. The clamp comes first because a
    // value outside 0 to 1 would not fit in a byte.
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
    // With another number of rectangles the two sides would not be drawing the same frame. A
    // skipped run is ignored by the reporter, so its ratio is left out rather than printed wrong.
    if (rects.size() != 200) {
        state.SkipWithError("the canvas did not draw 200 rectangles");
        return;
    }
    SDL_Renderer* sdl = world.renderer->Native();
    for (auto _ : state) {
        // SDL keeps this state from frame to frame; it is set again in each iteration so that
        // every frame issues the same calls.
        SDL_SetRenderDrawBlendMode(sdl, SDL_BLENDMODE_NONE);
        SDL_SetRenderDrawColor(sdl, 18, 18, 26, 255);
        SDL_RenderClear(sdl);
        SDL_SetRenderDrawBlendMode(sdl, SDL_BLENDMODE_BLEND);
        for (const Rect& r : rects) {
            // The tint belongs to the texture, not to the copy. Rectangles may share a texture, so
            // it must be set before each copy or the previous rectangle's tint would carry over.
            SDL_SetTextureColorMod(r.texture, r.r, r.g, r.b);
            SDL_SetTextureAlphaMod(r.texture, r.a);
            SDL_RenderCopyExF(sdl, r.texture, &r.source, &r.dest, 0.0, nullptr, SDL_FLIP_NONE);
        }
        SDL_RenderPresent(sdl);
    }
}

// The tree of the CPU frame: 5 panels, each with 3 rows, each with 3 cells, each with 3 items
// (5 + 15 + 45 + 135 = 200 elements), every one a rectangle with an image. Element i is placed by
// its index among its siblings, so the engine's tree and the floor's are built from one rule.
struct TreeSpec {
    // Children per parent at each depth. The recursions in UICpuWorld::Add and FloorUI::Build stop
    // after depth 3, and Size has four rows, so a change of depth must be made in all of them.
    static constexpr int BRANCHES[4] = {5, 3, 3, 3};
    // Only the deepest items move, and the first 50 in depth-first order are taken: all 27 of the
    // first panel and 23 of the second.
    static constexpr int TWEENS = 50;
    static constexpr float TWEEN_SECONDS = 0.5f;
    // The depth indexes the table directly and must be 0 to 3.
    static Engine::Vector2 Size(int depth) {
        constexpr float SIZES[4][2] = {{200, 1800}, {190, 560}, {180, 170}, {56, 50}};
        return {SIZES[depth][0], SIZES[depth][1]};
    }
    // Offsets from the parent's top left corner, chosen so that siblings don't overlap and
    // children fit inside. The third cell of a row starts at -10 - 2 * 180 = -370 and, being 170
    // high, ends at -540, within the row's 560.
    static Engine::Vector2 Position(int depth, int sibling) {
        switch (depth) {
        case 0:
            return {static_cast<float>(10 + sibling * 212), -60};
        case 1:
            return {5, static_cast<float>(-10 - sibling * 590)};
        case 2:
            return {5, static_cast<float>(-10 - sibling * 180)};
        default:
            return {static_cast<float>(4 + sibling * 58), -60};
        }
    }
    // Alpha is 1 for every index, so no element drops out of the draw list for being transparent;
    // at index 199 red is 0.996 and blue 0.104.
    static Engine::Color Tint(int index) { return {0.2f + 0.004f * index, 0.5f, 0.9f - 0.004f * index, 1}; }
    static constexpr Engine::Vector2 TWEEN_OFFSET{0, -20};
};

struct UICpuWorld {
    UICpuWorld() {
        host.SetBackend(nullptr, &renderer);
        Engine::World& world = Engine::World::Get();
        Engine::GameObject& canvas = world.CreateGameObject("Canvas");
        canvas.AddComponent<Engine::RectTransform>();
        canvas.AddComponent<Engine::Canvas>();
        canvas.AddComponent<Engine::CanvasScaler>();
        int index = 0;
        int tweens = 0;
        Add(canvas, 0, index, tweens);
        host.Step(3); // started, laid out, storage grown
    }
    // Creates a parent before its children and shares both counters by reference through the
    // recursion, so numbers run depth first: panel 0, row 1, cell 2, items 3 to 5, next cell 6.
    // FloorUI::Build must number in the same order, since BM_FloorUIFrameCpu compares the two
    // trees by number.
    void Add(Engine::GameObject& parent, int depth, int& index, int& tweens) {
        for (int sibling = 0; sibling < TreeSpec::BRANCHES[depth]; ++sibling) {
            Engine::GameObject& go = Engine::World::Get().CreateGameObject("E" + std::to_string(index), &parent);
            auto& rect = go.AddComponent<Engine::RectTransform>();
            rect.anchorMin = rect.anchorMax = {0, 1};
            rect.pivot = {0, 1};
            rect.sizeDelta = TreeSpec::Size(depth);
            rect.anchoredPosition = TreeSpec::Position(depth, sibling);
            go.AddComponent<Engine::Image>().color = TreeSpec::Tint(index);
            // Moving only items without children means that a tween shifts no other element, so
            // the floor's check has to exempt just the tweened nodes themselves.
            if (depth == 3 && tweens < TreeSpec::TWEENS) {
                Engine::Tweens::AnchorPos(rect, rect.anchoredPosition + TreeSpec::TWEEN_OFFSET, TreeSpec::TWEEN_SECONDS)
                    .SetLoops(-1, Engine::LoopType::Yoyo)
                    .SetEase(Engine::Ease::InOutSine);
                ++tweens;
            }
            ++index;
            if (depth + 1 < 4) {
                Add(go, depth + 1, index, tweens);
            }
        }
    }
    // The renderer is destroyed before the host here too, so it is detached first.
    ~UICpuWorld() { host.SetBackend(nullptr, nullptr); }
    Engine::HeadlessHost host;
    Engine::NullRenderer renderer;
};

void BM_UIFrameCpu(benchmark::State& state) {
    UICpuWorld world;
    world.host.Step(120);
    // Checked before timing: the hand-written walk emits one quad per element, so the ratio holds
    // only if the engine draws all 200 as well.
    if (Engine::World::Get().Draws().Commands().size() != 200) {
        state.SkipWithError("the canvas did not draw 200 quads");
        return;
    }
    const long before = AllocationCount();
    long frames = 0;
    for (auto _ : state) {
        world.host.Step(1, 1.0 / 60.0);
        ++frames;
    }
    g_UIFrameCpuAllocations = frames ? static_cast<double>(AllocationCount() - before) / frames : 0;
    state.counters["allocs_per_frame"] = benchmark::Counter(static_cast<double>(AllocationCount() - before),
                                                            benchmark::Counter::kAvgIterations);
}

// The same tree as plain structs, walked by hand with the layout rule of a rectangle, the
// tweens' yoyo and easing, and the quads an image emits.
struct FloorUI {
    // Anchors, pivot and scale are equal on all nodes but are still stored on each, so that Walk
    // reads them as data and does the general layout arithmetic.
    struct Node {
        Engine::Vector2 anchorMin{0, 1}, anchorMax{0, 1}, pivot{0, 1}, sizeDelta, anchoredPosition;
        Engine::Vector2 scale{1, 1};
        Engine::Color color;
        int firstChild = -1;
        int childCount = 0;
    };
    struct Tween {
        // An index rather than a pointer, because nodes may move in memory while Build is still
        // appending.
        int node;
        Engine::Vector2 from, to;
        float elapsed = 0;
    };
    // Scale and offset without rotation: with scale 2 and offset 5 the coordinate 10 maps to 25.
    struct Affine {
        Engine::Vector2 scale{1, 1}, offset{0, 0};
        Engine::Vector2 Apply(Engine::Vector2 p) const { return {p.x * scale.x + offset.x, p.y * scale.y + offset.y}; }
    };

    std::vector<Node> nodes; // numbered depth first, as they are drawn
    // Parallel to nodes: entry i lists the indexes of node i's children in drawing order.
    std::vector<std::vector<int>> children;
    std::vector<int> roots;
    std::vector<Tween> tweens;
    std::vector<Engine::Quad> quads;
    Engine::TextureHandle white;
    // Screen pixels per canvas unit.
    float factor = 1;
    float screenWidth = 0, screenHeight = 0;

    FloorUI(float scaleFactor, int width, int height, Engine::TextureHandle texture)
        : white(texture), factor(scaleFactor), screenWidth(static_cast<float>(width)),
          screenHeight(static_cast<float>(height)) {
        int index = 0;
        Build(-1, 0, index);
        // A node emits at most one quad, so this capacity is enough and Frame never has to grow
        // the list.
        quads.reserve(nodes.size());
    }
    void Build(int parent, int depth, int& index) {
        for (int sibling = 0; sibling < TreeSpec::BRANCHES[depth]; ++sibling) {
            const int at = static_cast<int>(nodes.size());
            Node node;
            node.sizeDelta = TreeSpec::Size(depth);
            node.anchoredPosition = TreeSpec::Position(depth, sibling);
            node.color = TreeSpec::Tint(index);
            nodes.push_back(node);
            // Grown together with nodes so that both share an index. It has to happen before the
            // next line, which takes a reference into children that growth would invalidate.
            children.emplace_back();
            (parent < 0 ? roots : children[static_cast<size_t>(parent)]).push_back(at);
            // The same condition as in UICpuWorld::Add, met in the same order, so the same 50
            // items move in both trees.
            if (depth == 3 && static_cast<int>(tweens.size()) < TreeSpec::TWEENS) {
                tweens.push_back({at, node.anchoredPosition, node.anchoredPosition + TreeSpec::TWEEN_OFFSET});
            }
            ++index;
            if (depth + 1 < 4) {
                Build(at, depth + 1, index);
            }
        }
    }

    // Advances the tweens before the walk, so the quads show this frame's positions. Kept out of
    // line so that the timed loop makes a real call that the compiler can't blend into the loop.
    [[gnu::noinline]] void Frame(float dt) {
        for (Tween& t : tweens) {
            t.elapsed += dt;
            // Folds the elapsed time into a cycle of 0 to 2, where the second half runs backwards.
            // At 0.75 s the cycle is 0.75 / 0.5 = 1.5, along is 0.5, and the item is half way
            // back, 10 units below its start.
            const float cycle = std::fmod(t.elapsed, 2 * TreeSpec::TWEEN_SECONDS) / TreeSpec::TWEEN_SECONDS;
            const float along = cycle <= 1 ? cycle : 2 - cycle;
            const float v = Engine::EaseValue(Engine::Ease::InOutSine, along);
            nodes[static_cast<size_t>(t.node)].anchoredPosition = {t.from.x + (t.to.x - t.from.x) * v,
                                                                    t.from.y + (t.to.y - t.from.y) * v};
        }
        // Keeps the capacity, so refilling the list allocates nothing.
        quads.clear();
        Affine toScreen;
        toScreen.scale = {factor, factor};
        // Layout works in canvas units, so the screen is divided by the factor that toScreen
        // multiplies back: 1000 pixels at factor 2 are 500 units.
        const Engine::Rect screen{0, 0, screenWidth / factor, screenHeight / factor};
        for (int root : roots) {
            Walk(root, toScreen, screen);
        }
    }
    // Lays the node out in its parent's rectangle, maps the result to the screen, emits its quad
    // and then visits the children. Emitting before descending puts a parent behind its children
    // and makes the quad order equal the node order.
    void Walk(int index, const Affine& parentToScreen, const Engine::Rect& parentRect) {
        const Node& n = nodes[static_cast<size_t>(index)];
        const Engine::Vector2 lo(parentRect.x + n.anchorMin.x * parentRect.width,
                                 parentRect.y + n.anchorMin.y * parentRect.height);
        const Engine::Vector2 hi(parentRect.x + n.anchorMax.x * parentRect.width,
                                 parentRect.y + n.anchorMax.y * parentRect.height);
        // The size is the distance between the anchors plus sizeDelta. With both anchors at one
        // point, as here, that distance is 0 and sizeDelta is the whole size.
        const Engine::Vector2 size((hi.x - lo.x) + n.sizeDelta.x, (hi.y - lo.y) + n.sizeDelta.y);
        const Engine::Vector2 pivotAt(lo.x + (hi.x - lo.x) * n.pivot.x + n.anchoredPosition.x,
                                      lo.y + (hi.y - lo.y) * n.pivot.y + n.anchoredPosition.y);
        // Steps back from the pivot by its share of the size. In a parent of height H at the
        // origin, the first panel has its pivot at (10, H - 60), so its rectangle starts at (10, H
        // - 1860).
        const Engine::Rect rect{pivotAt.x - size.x * n.pivot.x, pivotAt.y - size.y * n.pivot.y, size.x, size.y};
        Affine local;
        local.scale = n.scale;
        // Makes the scale act about the pivot, which must not move: with scale 2 and a pivot at 10
        // the offset is -10, and 10 * 2 - 10 is 10 again. At scale 1 the offset is 0.
        local.offset = {pivotAt.x - n.scale.x * pivotAt.x, pivotAt.y - n.scale.y * pivotAt.y};
        Affine toScreen;
        toScreen.scale = {parentToScreen.scale.x * local.scale.x, parentToScreen.scale.y * local.scale.y};
        // The parent's transform applies after the local one, so the local offset has to go
        // through the parent's scale as well as its offset.
        toScreen.offset = parentToScreen.Apply(local.offset);
        const Engine::Vector2 a = toScreen.Apply({rect.x, rect.y});
        const Engine::Vector2 b = toScreen.Apply({rect.x + rect.width, rect.y + rect.height});
        // A negative scale would swap the two corners; taking the minimum and the absolute
        // difference keeps the width and height from going negative.
        const Engine::Rect screenRect{std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x),
                                      std::abs(b.y - a.y)};
        // An invisible or empty node emits no quad, but its children are still visited.
        if (n.color.a > 0 && screenRect.width > 0 && screenRect.height > 0) {
            Engine::Quad quad;
            quad.texture = white;
            // Layout measures y up from the bottom, a quad down from the top. On a screen 1000
            // high, a rectangle at y = 700 with height 100 gets 1000 - 700 - 100 = 200.
            quad.dest = {screenRect.x, screenHeight - screenRect.y - screenRect.height, screenRect.width,
                         screenRect.height};
            quad.tint = n.color;
            quads.push_back(quad);
        }
        for (int child : children[static_cast<size_t>(index)]) {
            // Children get the rectangle in layout units, not the screen one; the scale already in
            // toScreen would otherwise be applied twice.
            Walk(child, toScreen, rect);
        }
    }
};

// Builds the engine's world only to borrow its scale factor, screen size and texture and to check
// the floor against its quads; the timed loop then runs the hand-written walk alone.
void BM_FloorUIFrameCpu(benchmark::State& state) {
    UICpuWorld world;
    Engine::World& w = Engine::World::Get();
    const Engine::ScreenInfo& screen = Engine::Application::Screen();
    const float factor = w.FindObjectByPath("Canvas")->GetComponent<Engine::Canvas>()->ScaleFactor();
    const Engine::DrawList& list = w.Draws();
    FloorUI floor(factor, screen.width, screen.height, list.QuadAt(list.Commands()[0].index).texture);
    // A step of zero places everything without advancing the tweens.
    floor.Frame(0);
    // The walk must place what the engine placed (quad i is node i: both draw depth first);
    // the tweened ones have moved since.
    bool same = floor.quads.size() == list.Commands().size();
    for (size_t i = 0; same && i < floor.quads.size(); ++i) {
        const Engine::Quad& q = list.QuadAt(list.Commands()[i].index);
        // A linear search per quad is fine here, as it runs before the timed loop.
        const bool tweened = std::any_of(floor.tweens.begin(), floor.tweens.end(),
                                         [&](const FloorUI::Tween& t) { return t.node == static_cast<int>(i); });
        // Positions get a small tolerance because the engine's floating-point steps need not round
        // exactly as the walk's do.
        same = tweened || (std::abs(q.dest.x - floor.quads[i].dest.x) < 0.01f &&
                           std::abs(q.dest.y - floor.quads[i].dest.y) < 0.01f && q.dest.w == floor.quads[i].dest.w);
    }
    if (!same) {
        state.SkipWithError("the hand-written walk does not place the engine's quads");
        return;
    }
    for (auto _ : state) {
        floor.Frame(1.0f / 60.0f);
        benchmark::DoNotOptimize(floor.quads.data());
        benchmark::ClobberMemory();
    }
}

} // namespace

// The argument becomes part of the run's name, "BM_Frame/1000", and PrintRatios has to look it up
// in that form.
BENCHMARK(BM_Frame)->Arg(1000);
BENCHMARK(BM_FloorFrame)->Arg(1000);
BENCHMARK(BM_UIFrame);
BENCHMARK(BM_FloorDraw);
BENCHMARK(BM_UIFrameCpu);
BENCHMARK(BM_FloorUIFrameCpu);

namespace {
// Runs once after all benchmarks. A name that matches no recorded run drops its line silently, so
// renaming a benchmark or changing its argument means changing the strings here too.
void PrintRatios(const RatioReporter& r) {
    r.PrintRatio("Frame/Floor N=1000", "BM_Frame/1000", "BM_FloorFrame/1000");
    r.PrintRatio("UIFrame/Floor", "BM_UIFrame", "BM_FloorDraw");
    if (g_UIFrameAllocations >= 0) {
        std::printf("allocs_per_frame: %g\n", g_UIFrameAllocations);
    }
    r.PrintRatio("UIFrameCpu/Floor", "BM_UIFrameCpu", "BM_FloorUIFrameCpu");
    if (g_UIFrameCpuAllocations >= 0) {
        std::printf("UIFrameCpu allocs_per_frame: %g\n", g_UIFrameCpuAllocations);
    }
}
} // namespace

// Unless the caller sets the repetitions, the times compared are medians of ten interleaved runs.
TOVIK_BENCH_MAIN_WITH_RATIOS_STEADY(PrintRatios)
