// The shipped game's screens laid out on phones of three shapes: every element on the screen, no
// two overlapping, every text inside its box at a readable size, and nothing a player taps or reads
// under the debug menu's fixed rectangles or, for buttons, in its corner-tap zones.
#include "common/VideoTitleHost.h"
#include "engine/core/Application.h"
#include "engine/render/Camera.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/sdl/SdlGraphics.h"
#include "engine/store/BuildSettings.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Screen pixels, origin top left, y down.
struct Box {
    float x0, y0, x1, y1;
    // The comparisons are strict, so two boxes that only share an edge, one ending at 100 and the
    // next starting at 100, do not overlap.
    bool Overlaps(const Box& o) const { return x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1; }
    // The slack of half a pixel lets through the rounding left by the conversions to screen
    // pixels.
    bool Inside(const Box& o, float slack = 0.5f) const {
        return x0 >= o.x0 - slack && y0 >= o.y0 - slack && x1 <= o.x1 + slack && y1 <= o.y1 + slack;
    }
    Box Union(const Box& o) const {
        return {std::min(x0, o.x0), std::min(y0, o.y0), std::max(x1, o.x1), std::max(y1, o.y1)};
    }
};

std::string Text(const Box& b) {
    return "(" + std::to_string(int(b.x0)) + ", " + std::to_string(int(b.y0)) + ")-(" + std::to_string(int(b.x1)) +
           ", " + std::to_string(int(b.y1)) + ")";
}

// The constructor gives the trailing arguments defaults, so a list can name just the flags that
// matter. The on field is matched against another element's name, so the two strings have to be
// spelled the same.
struct Element {
    Element(std::string name, Box box, bool tappable = false, bool readable = false, std::string on = {})
        : name(std::move(name)), box(box), tappable(tappable), readable(readable), on(std::move(on)) {}
    std::string name;
    Box box;
    bool tappable;
    bool readable; // text a player reads
    std::string on; // the element it sits on, which it may overlap
};

// Turns canvas rectangles and world objects into the same kind of box, so that the two can be
// compared. Boxes are measured at the time of the call, so they have to be fetched again after the
// screen changes.
class Layout {
public:
    explicit Layout(TestSupport::VideoTitleHost& host) : m_Host(host) {}

    Box Ui(const std::string& path) const {
        auto* go = m_Host.Find(path);
        // A missing object fails the test here but gives an empty box, so the remaining elements
        // are still measured.
        EXPECT_TRUE(go) << path;
        auto* rect = go ? go->GetComponent<Engine::RectTransform>() : nullptr;
        if (!rect) {
            return {};
        }
        const Engine::Rect r = rect->ScreenRect();
        const float h = static_cast<float>(Engine::Application::Screen().height);
        // The rectangle's y counts up from the bottom, so it is turned over: on a screen 1920
        // high, y = 100 with height 200 becomes top 1620 and bottom 1820.
        return {r.x, h - r.y - r.height, r.x + r.width, h - r.y};
    }

    // A world object's box: its sprite's, or for a bare plane its scaled unit square.
    Box World(const std::string& path, float grow = 1) const {
        auto* go = m_Host.Find(path);
        EXPECT_TRUE(go) << path;
        const Engine::Camera* camera = Engine::Camera::Main();
        if (!go || !camera) {
            return {};
        }
        Engine::Vector3 lo, hi;
        // The grow factor widens a sprite about its centre; a plane without a sprite takes its own
        // scale and ignores the factor.
        if (auto* sprite = go->GetComponent<Engine::SpriteRenderer>()) {
            const Engine::Bounds b = sprite->bounds();
            lo = b.center - b.extents * grow;
            hi = b.center + b.extents * grow;
        } else {
            const Engine::Vector3 at = go->transform().Position(), half = go->transform().localScale() * 0.5f;
            lo = at - half;
            hi = at + half;
        }
        const Engine::Vector3 a = camera->WorldToScreenPoint(lo), b = camera->WorldToScreenPoint(hi);
        const float h = static_cast<float>(Engine::Application::Screen().height);
        // Turning y over swaps the corners: the upper world corner b gives the box's top and the
        // lower corner a its bottom.
        return {a.x, h - b.y, b.x, h - a.y};
    }

private:
    TestSupport::VideoTitleHost& m_Host;
};

// What stays on every screen: the world under the canvases and the banner strip.
std::vector<Element> World(const Layout& at) {
    // The knob travels the whole bar; the hints breathe up to their pulse.
    Box bar = at.World("Controls/Bar/Background").Union(at.World("Controls/Bar/Knob"));
    const Box knob = at.World("Controls/Bar/Knob");
    // The knob's centre runs to both ends of the bar, so half its width sticks out there. With a
    // background from 100 to 980 and a knob 60 wide, the box runs from 70 to 1010, wherever the
    // knob stands now.
    const float knobHalf = (knob.x1 - knob.x0) / 2;
    const Box background = at.World("Controls/Bar/Background");
    bar.x0 = std::min(bar.x0, background.x0 - knobHalf);
    bar.x1 = std::max(bar.x1, background.x1 + knobHalf);
    // The bar and the play button count as tappable, while the video and the hint only have to be
    // on the screen and clear of the other elements.
    return {{"the video", at.World("CinemaPlane")},
            {"the bar", bar, true},
            {"the play button", at.World("Controls/BtnPlay"), true},
            {"the hand hint", at.World("Controls/Hints/Hand0", 1.12f)},
            {"the banner", at.Ui("Canvas/BottomAds"), false, true}};
}

std::vector<Element> InGame(const Layout& at) {
    const std::string s = "Canvas/Screens/InGame/";
    // The logo and its tagline are joined into one box, so they may touch each other but nothing
    // else.
    return {{"LEVEL", at.Ui(s + "TxtLevel"), false, true},
            {"RESTART", at.Ui(s + "BtnRestart"), true, true},
            {"WIN", at.Ui(s + "BtnWin"), true, true},
            {"LOSE", at.Ui(s + "BtnLose"), true, true},
            {"the logo", at.Ui(s + "TextHello").Union(at.Ui(s + "TextHello/Tagline")), false, true}};
}

std::vector<Element> Result(const Layout& at, const std::string& screen, const std::string& button) {
    const std::string s = "Canvas/Screens/" + screen + "/";
    const Box card = at.Ui(s + "Shade/Card");
    // The overlap check passes over an element and the one it sits on, so whether the title and
    // button really lie within the card has to be tested here.
    EXPECT_TRUE(at.Ui(s + "Title").Inside(card)) << screen << " title off its card";
    EXPECT_TRUE(at.Ui(s + button).Inside(card)) << screen << " button off its card";
    return {{screen + "'s card", card, false, true},
            {screen + "'s title", at.Ui(s + "Title"), false, true, screen + "'s card"},
            {screen + "'s button", at.Ui(s + button), true, true, screen + "'s card"}};
}

// The debug menu's fixed rectangles, as its drawing places them on a screen of w x h pixels.
std::vector<Box> DebugRectangles(float w) {
    // The width is divided as a whole number, dropping the fraction: 1080 gives a font of 40 and
    // buttons 80 high, and 1536 gives 56. At 1080 the field spans 270 to 810 and Send spans 435 to
    // 645 across, 390 to 470 down.
    const float font = static_cast<float>(static_cast<int>(w) / 27), buttonH = 2 * font;
    return {{(w - w * 0.5f) * 0.5f, 50, (w - w * 0.5f) * 0.5f + w * 0.5f, 350}, // the access-code field
            {w / 2 - 2 * font - 25, 350 + 0.5f * buttonH, w / 2 + 2 * font + 25, 350 + 1.5f * buttonH}, // Send
            {20, 20, 20 + 3 * font + 50, 20 + buttonH},                                                 // Close
            {w - 470, 20, w - 20, 20 + buttonH}};                                                       // Search
}

void Check(const std::vector<Element>& elements, const std::string& screen) {
    const auto& s = Engine::Application::Screen();
    const float w = static_cast<float>(s.width), h = static_cast<float>(s.height);
    const Box whole{0, 0, w, h};
    const std::vector<Box> menu = DebugRectangles(w);
    // The corner-tap zones the debug menu counts releases in (top right, bottom left).
    const Box corners[] = {{0.8f * w, 0, w, 0.2f * h}, {0, 0.8f * h, 0.2f * w, h}};
    for (size_t i = 0; i < elements.size(); ++i) {
        const Element& e = elements[i];
        SCOPED_TRACE(screen + ": " + e.name + " at " + Text(e.box));
        EXPECT_TRUE(e.box.Inside(whole)) << "off the screen";
        // Starting at i + 1 judges each pair once, so the test for one sitting on the other has to
        // look in both directions.
        for (size_t j = i + 1; j < elements.size(); ++j) {
            if (e.on == elements[j].name || elements[j].on == e.name) {
                continue;
            }
            EXPECT_FALSE(e.box.Overlaps(elements[j].box)) << "overlaps " << elements[j].name << " at "
                                                           << Text(elements[j].box);
        }
        // The banner is the one readable element allowed under the menu's rectangles; it still has
        // to stay on the screen and clear of the others.
        if (e.tappable || (e.readable && e.name != "the banner")) {
            for (const Box& r : menu) {
                EXPECT_FALSE(e.box.Overlaps(r)) << "under the debug menu's " << Text(r);
            }
        }
        // Plain labels may lie in a corner zone, but a button there would have its taps counted
        // towards the menu. On 1080 x 1920 the zones are 216 x 384 pixels.
        if (e.tappable) {
            for (const Box& c : corners) {
                EXPECT_FALSE(e.box.Overlaps(c)) << "in the corner-tap zone " << Text(c);
            }
        }
    }
}

// Every label of the shown screens fits its box, drawn at no less than 70% of its size.
void CheckTexts(TestSupport::VideoTitleHost& host, const std::string& root) {
    // Walks the whole tree below root with a stack of its own. The root has to exist, since the
    // walk begins by reading its children.
    std::vector<Engine::GameObject*> stack{host.Find(root)};
    while (!stack.empty()) {
        Engine::GameObject* go = stack.back();
        stack.pop_back();
        for (const auto& child : go->Children()) {
            stack.push_back(child.get());
        }
        auto* text = go->GetComponent<Engine::Text>();
        auto* rect = go->GetComponent<Engine::RectTransform>();
        // Children are pushed before this test, so a parent without a label does not hide the
        // labels below it. Text on hidden screens is passed over, as it is not drawn.
        if (!text || !rect || !go->activeInHierarchy() || text->text.empty()) {
            continue;
        }
        const float scale = rect->ToScreen().scale.y;
        Engine::Vector2 drawn;
        // Returns the pixel size chosen to fit the box and writes the extent of the text at that
        // size into drawn, which is then held against the same box.
        const int pixels =
            text->FittedPixels(rect->ScreenRect().width, rect->ScreenRect().height, scale, &drawn);
        SCOPED_TRACE(go->Path() + " \"" + text->text + "\"");
        EXPECT_GT(pixels, 0);
        EXPECT_LE(drawn.x, rect->ScreenRect().width);
        EXPECT_LE(drawn.y, rect->ScreenRect().height);
        // The nominal size is in canvas units, so the scale brings it to pixels first: size 40 at
        // scale 1.5 is 60 pixels, and anything under 42 fails.
        EXPECT_GE(static_cast<float>(pixels), 0.7f * static_cast<float>(text->NominalSize()) * scale)
            << "squeezed into its box";
    }
}

TEST(ScreenLayout, TheShippedScreensFitPhonesOfThreeShapes) {
    Engine::InstallSdlGraphics(); // the font, so text is measured as it is drawn
    const std::pair<int, int> sizes[] = {{1080, 1920}, {1080, 2340}, {1536, 2048}};
    for (const auto& [w, h] : sizes) {
        const std::string size = std::to_string(w) + "x" + std::to_string(h);
        SCOPED_TRACE(size);
        TestSupport::VideoTitleHost host;
        // The screen is set before the scene loads, so the layout starts out at this size, and the
        // safe area is the whole screen.
        Engine::ScreenInfo screen;
        screen.width = w;
        screen.height = h;
        screen.safeWidth = static_cast<float>(w);
        screen.safeHeight = static_cast<float>(h);
        Engine::Application::SetScreen(screen);
        setenv("TOVIK_NO_OPEN", "1", 1);
        host.LoadSceneFile(Engine::Assets::Root() / "scenes" / "main.json");
        host.Step(2);
        // A click that fails ends the test at once, because every later measurement would be taken
        // on the wrong screen.
        ASSERT_TRUE(host.Click("Consent/Canvas/Panel/BtnAccept"));
        host.AdvanceTime(1);
        Layout at(host);

        // The world and the open screen go into one list, so that buttons and labels are also
        // checked against the video, the bar and the banner.
        auto ingame = World(at);
        for (auto& e : InGame(at)) {
            ingame.push_back(e);
        }
        Check(ingame, size + " in-game");
        CheckTexts(host, "Canvas");

        ASSERT_TRUE(host.Click("Canvas/Screens/InGame/BtnWin"));
        host.AdvanceTime(1);
        auto win = World(at);
        for (auto& e : Result(at, "Win", "BtnNext")) {
            win.push_back(e);
        }
        Check(win, size + " win");
        CheckTexts(host, "Canvas/Screens/Win");

        // The lose button is on the in-game screen, so the win has to be left through its next
        // button first.
        ASSERT_TRUE(host.Click("Canvas/Screens/Win/BtnNext"));
        host.AdvanceTime(3.6); // the ad stand-in's three seconds, then the next level
        ASSERT_TRUE(host.Click("Canvas/Screens/InGame/BtnLose"));
        host.AdvanceTime(1);
        auto lose = World(at);
        for (auto& e : Result(at, "Lose", "BtnRetry")) {
            lose.push_back(e);
        }
        Check(lose, size + " lose");
        CheckTexts(host, "Canvas/Screens/Lose");
    }
}

} // namespace
