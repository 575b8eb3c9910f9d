#pragma once
// The SDL renderer: an SDL_Renderer on a window, or the software renderer on an offscreen surface
// (headless runs and screenshots). It draws at the reference screen size and scales to its output.
// Main thread only.
#include "engine/render/Renderer.h"
#include "engine/gui/GuiRenderer.h"

#include <functional>
#include <map>
#include <memory>
#include <string>

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Surface;
struct SDL_Texture;

namespace Engine {

class SdlRenderer : public IRenderer, public IGuiRenderer {
public:
    // Draws text runs: the presentation layer installs one (SDL2_ttf); without one, text is skipped.
    using TextDrawer = std::function<void(SDL_Renderer* renderer, const TextRun& run, std::string_view text)>;

    static std::unique_ptr<SdlRenderer> ForWindow(SDL_Window* window, std::string& error);
    // Output of width x height pixels in memory.
    static std::unique_ptr<SdlRenderer> Offscreen(int width, int height, std::string& error);

    ~SdlRenderer() override;
    SdlRenderer(const SdlRenderer&) = delete;
    SdlRenderer& operator=(const SdlRenderer&) = delete;

    TextureHandle CreateTexture(int width, int height, TextureUsage usage) override;
    bool UpdateTexture(TextureHandle texture, const uint8_t* rgba, int pitch) override;
    TextureHandle CreatePlanarTexture(int width, int height) override;
    bool UpdatePlanarTexture(TextureHandle texture, const PlanarImage& image) override;
    void DestroyTexture(TextureHandle texture) override;
    void BeginFrame(Color clear) override;
    void Draw(const DrawList& list) override;
    void Present() override;
    bool ReadPixels(PixelImage& out) override;
    bool SaveScreenshot(const std::filesystem::path& file, std::string& error) override;

    // A window keeps a copy of each frame before presenting it only when asked (it costs a read
    // back); an offscreen surface always has its frame.
    void SetCaptureFrames(bool capture) { m_CaptureFrames = capture; }
    void SetTextDrawer(TextDrawer drawer) { m_TextDrawer = std::move(drawer); }
    // For libraries that draw with SDL themselves (the immediate GUI's SDL_Renderer back end).
    SDL_Renderer* Native() const { return m_Renderer; }
    SDL_Texture* NativeTexture(TextureHandle texture) const;

    // The immediate GUI drawn with SDL (SdlRendererGui.cpp), for one GUI context at a time.
    void BeginGuiFrame(GuiRendererClient& client) override;
    void RenderGui(ImDrawData& data) override;
    void DetachGui(GuiRendererClient& client) override;

private:
    SdlRenderer() = default;
    bool Capture();

    SDL_Renderer* m_Renderer = nullptr;
    SDL_Surface* m_Target = nullptr; // offscreen: what the renderer draws into
    std::map<uint32_t, SDL_Texture*> m_Textures;
    uint32_t m_NextTexture = 1;
    TextDrawer m_TextDrawer;
    bool m_CaptureFrames = false;
    bool m_Presented = false;
    GuiRendererClient* m_GuiClient = nullptr;
    PixelImage m_LastFrame; // a window's captured frame
};

} // namespace Engine
