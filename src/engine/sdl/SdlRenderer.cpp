/*
 * Draws quads, text runs and the GUI through SDL, either straight to a window or into a memory
 * surface. On a window, Draw goes to SDL at once, and Present can copy the pixels back before
 * showing them. Offscreen, BeginFrame, Draw and RenderGui only record the frame; Rasterise paints
 * it once, when ReadPixels or a departing GUI needs it, so other frames cost no painting. Because
 * of that delay, textures destroyed in between are parked until the recorded frame has been
 * painted or dropped. SaveScreenshot builds on ReadPixels, which needs a Present first.
 */
#include "engine/sdl/SdlRenderer.h"

#include "engine/core/Application.h"
#include "engine/core/AtomicFile.h"
#include "engine/sdl/SdlImageLibrary.h"

#include <SDL.h>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

namespace Engine {
namespace {

// Rounds to the nearest byte: 0.5 gives 127.5 + 0.5 = 128, and 1.0 gives 255.5, cut to 255. The
// clamp comes first because casting a float outside the byte's range is undefined.
Uint8 Channel(float value) {
    return static_cast<Uint8>(std::clamp(value, 0.0f, 1.0f) * 255.0f + 0.5f);
}

void SetReferenceSize(SDL_Renderer* renderer) {
    // Draw in the phone's screen pixels; SDL scales to the output and maps pointer events back.
    const ScreenInfo& screen = Application::Screen();
    SDL_RenderSetLogicalSize(renderer, screen.width, screen.height);
}

} // namespace

// The window stays the caller's: the destructor destroys the SDL renderer but not the window. On
// failure the half-built object is deleted on return, which is one reason the destructor checks
// m_Renderer for null.
std::unique_ptr<SdlRenderer> SdlRenderer::ForWindow(SDL_Window* window, std::string& error) {
    std::unique_ptr<SdlRenderer> renderer(new SdlRenderer());
    renderer->m_Renderer = SDL_CreateRenderer(window, -1, 0);
    if (!renderer->m_Renderer) {
        error = SDL_GetError();
        return nullptr;
    }
    SetReferenceSize(renderer->m_Renderer);
    return renderer;
}

std::unique_ptr<SdlRenderer> SdlRenderer::Offscreen(int width, int height, std::string& error) {
    std::unique_ptr<SdlRenderer> renderer(new SdlRenderer());
    renderer->m_Target = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32);
    if (renderer->m_Target) {
        renderer->m_Renderer = SDL_CreateSoftwareRenderer(renderer->m_Target);
    }
    // Covers both failures: without a surface no renderer was tried, so m_Renderer is still null
    // and the error is the surface's. A surface already made is freed by the destructor.
    if (!renderer->m_Renderer) {
        error = SDL_GetError();
        return nullptr;
    }
    SetReferenceSize(renderer->m_Renderer);
    return renderer;
}

// The order matters. The GUI client is told first, since letting go through DetachGui may still
// rasterise a kept frame, which needs the textures and the renderer. Textures go before
// SDL_DestroyRenderer, which would free them itself and leave the map's pointers dangling. The
// surface goes last because the software renderer draws into it; for a window it is null, which
// SDL_FreeSurface accepts.
SdlRenderer::~SdlRenderer() {
    if (m_GuiClient) {
        m_GuiClient->RendererGone(*this);
    }
    for (auto& [id, texture] : m_Textures) {
        SDL_DestroyTexture(texture);
    }
    DestroyDeferred();
    if (m_Renderer) {
        SDL_DestroyRenderer(m_Renderer);
    }
    SDL_FreeSurface(m_Target);
}

TextureHandle SdlRenderer::CreateTexture(int width, int height, TextureUsage usage) {
    if (width <= 0 || height <= 0) {
        return {};
    }
    SDL_Texture* texture = SDL_CreateTexture(m_Renderer, SDL_PIXELFORMAT_RGBA32,
                                             usage == TextureUsage::Streaming ? SDL_TEXTUREACCESS_STREAMING
                                                                              : SDL_TEXTUREACCESS_STATIC,
                                             width, height);
    if (!texture) {
        return {};
    }
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    if (usage == TextureUsage::Smooth) {
        SDL_SetTextureScaleMode(texture, SDL_ScaleModeLinear);
    }
    // Ids count upwards and are not handed out again after a destroy, so a stale handle finds
    // nothing in m_Textures rather than another texture.
    TextureHandle handle{m_NextTexture++};
    m_Textures[handle.id] = texture;
    return handle;
}

TextureHandle SdlRenderer::CreatePlanarTexture(int width, int height) {
    if (width <= 0 || height <= 0) {
        return {};
    }
    SDL_Texture* texture =
        SDL_CreateTexture(m_Renderer, SDL_PIXELFORMAT_IYUV, SDL_TEXTUREACCESS_STREAMING, width, height);
    if (!texture) {
        return {};
    }
    // IYUV carries no alpha of its own; blending is what lets a quad's tint alpha fade the
    // picture.
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    TextureHandle handle{m_NextTexture++};
    m_Textures[handle.id] = texture;
    return handle;
}

SDL_Texture* SdlRenderer::NativeTexture(TextureHandle texture) const {
    auto it = m_Textures.find(texture.id);
    return it == m_Textures.end() ? nullptr : it->second;
}

// Replaces the whole texture, so rgba must hold pitch bytes for each texture row. A planar texture
// is refused by its format: its pixels go through UpdatePlanarTexture.
bool SdlRenderer::UpdateTexture(TextureHandle texture, const uint8_t* rgba, int pitch) {
    SDL_Texture* native = NativeTexture(texture);
    Uint32 format = 0;
    return native && rgba && SDL_QueryTexture(native, &format, nullptr, nullptr, nullptr) == 0 &&
           format != SDL_PIXELFORMAT_IYUV && SDL_UpdateTexture(native, nullptr, rgba, pitch) == 0;
}

// The planes go to SDL in the order Y, U, V. The two colour planes have half the width and height,
// rounded up: a 5 x 3 picture needs 3 x 2 of each. An unknown handle, an RGBA texture or a missing
// plane gives false before anything is uploaded.
bool SdlRenderer::UpdatePlanarTexture(TextureHandle texture, const PlanarImage& image) {
    SDL_Texture* native = NativeTexture(texture);
    Uint32 format = 0;
    if (!native || SDL_QueryTexture(native, &format, nullptr, nullptr, nullptr) != 0 ||
        format != SDL_PIXELFORMAT_IYUV || !image.planes[0] || !image.planes[1] || !image.planes[2]) {
        return false;
    }
    return SDL_UpdateYUVTexture(native, nullptr, image.planes[0], image.pitches[0], image.planes[1],
                                image.pitches[1], image.planes[2], image.pitches[2]) == 0;
}

void SdlRenderer::DestroyTexture(TextureHandle texture) {
    auto it = m_Textures.find(texture.id);
    if (it == m_Textures.end()) {
        return;
    }
    // The kept frame may still draw it (a text texture let go at the frame's end).
    if (m_Target && !m_KeptDrawn) {
        // The id is parked with the pointer so that DrawnTexture can still resolve the kept
        // frame's quads once the map entry is gone.
        m_ToDestroy.emplace_back(it->first, it->second);
    } else {
        SDL_DestroyTexture(it->second);
    }
    m_Textures.erase(it);
}

void SdlRenderer::DestroyDeferred() {
    for (const auto& [id, texture] : m_ToDestroy) {
        SDL_DestroyTexture(texture);
    }
    m_ToDestroy.clear();
}

// Looks among the live textures, then among those parked by DestroyTexture. NativeTexture alone
// would miss the parked ones, and DrawNow would paint a solid rectangle in their place.
SDL_Texture* SdlRenderer::DrawnTexture(TextureHandle texture) const {
    if (SDL_Texture* live = NativeTexture(texture)) {
        return live;
    }
    for (const auto& [id, dying] : m_ToDestroy) {
        if (id == texture.id) {
            return dying;
        }
    }
    return nullptr;
}

// Offscreen, the previous recording is dropped here whether it was painted or not, so its parked
// textures can go. m_KeptGui is a borrowed pointer, cleared so that a frame without a GUI does not
// draw the last frame's.
void SdlRenderer::BeginFrame(Color clear) {
    if (m_Target) {
        DestroyDeferred();
        m_KeptClear = clear;
        m_Kept.Clear();
        m_KeptGui = nullptr;
        m_KeptGuiContext = nullptr;
        m_KeptDrawn = false;
        return;
    }
    Clear(clear);
}

// Leaves blending on: DrawNow fills untextured quads with the renderer's own blend mode, and they
// would otherwise ignore their tint's alpha.
void SdlRenderer::Clear(Color clear) {
    SDL_SetRenderDrawBlendMode(m_Renderer, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(m_Renderer, Channel(clear.r), Channel(clear.g), Channel(clear.b),
                           Channel(clear.a));
    SDL_RenderClear(m_Renderer);
    SDL_SetRenderDrawBlendMode(m_Renderer, SDL_BLENDMODE_BLEND);
}

// Offscreen, commands are appended in order, so several lists in one frame stack as they would on
// a window, later ones over earlier ones.
void SdlRenderer::Draw(const DrawList& list) {
    if (!m_Target) {
        DrawNow(list);
        return;
    }
    for (const DrawList::Command& command : list.Commands()) {
        if (command.kind == DrawList::Kind::Text) {
            const TextRun& run = list.TextAt(command.index);
            m_Kept.AddText(list.TextOf(run), run.position, run.size, run.color);
        } else {
            m_Kept.AddQuad(list.QuadAt(command.index));
        }
    }
}

// Paints the clear colour, then the recorded lists, then the GUI on top. Further calls do nothing
// until BeginFrame starts a new recording.
void SdlRenderer::Rasterise() {
    if (m_KeptDrawn) {
        return;
    }
    // Set before drawing, so a call back into Rasterise returns at once instead of starting over.
    m_KeptDrawn = true;
    ++m_Rasterised;
    Clear(m_KeptClear);
    DrawNow(m_Kept);
    if (m_KeptGui) {
        RenderGuiNow(*m_KeptGui);
    }
    // Queued drawing reaches the surface before its pixels are copied.
    SDL_RenderFlush(m_Renderer);
    DestroyDeferred();
}

// Draws in list order, so a later command covers an earlier one. A quad whose texture is not found
// is filled with its tint, so a quad without a texture comes out as a plain coloured rectangle.
void SdlRenderer::DrawNow(const DrawList& list) {
    for (const DrawList::Command& command : list.Commands()) {
        if (command.kind == DrawList::Kind::Text) {
            if (m_TextDrawer) {
                const TextRun& run = list.TextAt(command.index);
                m_TextDrawer(m_Renderer, run, list.TextOf(run));
            }
            continue;
        }
        const Quad& quad = list.QuadAt(command.index);
        const SDL_FRect dest{quad.dest.x, quad.dest.y, quad.dest.w, quad.dest.h};
        SDL_Texture* texture = DrawnTexture(quad.texture);
        if (!texture) {
            SDL_SetRenderDrawColor(m_Renderer, Channel(quad.tint.r), Channel(quad.tint.g),
                                   Channel(quad.tint.b), Channel(quad.tint.a));
            SDL_RenderFillRectF(m_Renderer, &dest);
            continue;
        }
        int w = 0;
        int h = 0;
        SDL_QueryTexture(texture, nullptr, nullptr, &w, &h);
        // Rounded: a slice edge at 31.9999 texels is texel 32, so neighbouring slices meet.
        const auto texel = [](float fraction, int size) {
            return static_cast<int>(std::lround(fraction * static_cast<float>(size)));
        };
        // The width is the difference of two rounded edges, not a rounded width. Three equal
        // slices of 100 texels have edges 0, 33, 67 and 100, so they take 33, 34 and 33 texels and
        // cover everything; rounding each width alone would give 99.
        const int sx = texel(quad.source.x, w), sy = texel(quad.source.y, h);
        const SDL_Rect source{sx, sy, texel(quad.source.x + quad.source.w, w) - sx,
                              texel(quad.source.y + quad.source.h, h) - sy};
        // The tint is stored on the texture and outlives this quad, so it is set for each one: the
        // same texture may be drawn again with another tint.
        SDL_SetTextureColorMod(texture, Channel(quad.tint.r), Channel(quad.tint.g), Channel(quad.tint.b));
        SDL_SetTextureAlphaMod(texture, Channel(quad.tint.a));
        // The null centre turns the quad about the middle of dest.
        SDL_RenderCopyExF(m_Renderer, texture, &source, &dest, quad.rotationDegrees, nullptr, SDL_FLIP_NONE);
    }
}

// The buffer is sized by the output's real pixels, not by the reference screen, at 4 bytes a
// pixel. The product is taken in size_t, since it could overflow an int.
bool SdlRenderer::Capture() {
    int w = 0;
    int h = 0;
    if (SDL_GetRendererOutputSize(m_Renderer, &w, &h) != 0 || w <= 0 || h <= 0) {
        return false;
    }
    m_LastFrame.width = w;
    m_LastFrame.height = h;
    m_LastFrame.rgba.resize(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    return SDL_RenderReadPixels(m_Renderer, nullptr, SDL_PIXELFORMAT_RGBA32, m_LastFrame.rgba.data(),
                                w * 4) == 0;
}

// Offscreen, this does not paint the recorded frame; it only marks that there is one, and
// ReadPixels does the painting.
void SdlRenderer::Present() {
    // A window's back buffer is undefined once presented: read it before.
    if (!m_Target && m_CaptureFrames) {
        Capture();
    }
    SDL_RenderPresent(m_Renderer);
    m_Presented = true;
}

// False until the first Present. Offscreen, the frame is painted on demand. A window can only hand
// out the copy made by an earlier Present, so SetCaptureFrames must have been turned on before it.
bool SdlRenderer::ReadPixels(PixelImage& out) {
    if (!m_Presented) {
        return false;
    }
    if (m_Target) {
        Rasterise();
        out.width = m_Target->w;
        out.height = m_Target->h;
        out.rgba.resize(static_cast<size_t>(out.width) * static_cast<size_t>(out.height) * 4);
        // Row by row, because the surface's pitch may be wider than width * 4 while the output has
        // no padding.
        for (int y = 0; y < out.height; ++y) {
            std::memcpy(out.rgba.data() + static_cast<size_t>(y) * static_cast<size_t>(out.width) * 4,
                        static_cast<const uint8_t*>(m_Target->pixels) +
                            static_cast<size_t>(y) * m_Target->pitch,
                        static_cast<size_t>(out.width) * 4);
        }
        return true;
    }
    if (m_LastFrame.rgba.empty()) {
        return false;
    }
    out = m_LastFrame;
    return true;
}

namespace {

// The encoder writes into memory, so the file itself is written (and checked) in one place.
struct MemorySink {
    std::string bytes;
    // May stand past the end of bytes after a seek; the next write then fills the gap with zeros.
    size_t at = 0;
};

// The stream borrows the sink, which must outlive it. Closing frees the stream alone and leaves
// the bytes with the caller.
SDL_RWops* OpenMemorySink(MemorySink& sink) {
    SDL_RWops* rw = SDL_AllocRW();
    if (!rw) {
        return nullptr;
    }
    rw->type = SDL_RWOPS_UNKNOWN;
    rw->hidden.unknown.data1 = &sink;
    rw->size = [](SDL_RWops* self) -> Sint64 {
        return static_cast<Sint64>(static_cast<MemorySink*>(self->hidden.unknown.data1)->bytes.size());
    };
    rw->seek = [](SDL_RWops* self, Sint64 offset, int whence) -> Sint64 {
        auto* s = static_cast<MemorySink*>(self->hidden.unknown.data1);
        const Sint64 base = whence == RW_SEEK_SET   ? 0
                            : whence == RW_SEEK_CUR ? static_cast<Sint64>(s->at)
                                                    : static_cast<Sint64>(s->bytes.size());
        // With s->at at 10, an offset of -4 from the current position gives 6, while -11 gives -1
        // and is refused. SDL_SetError itself returns -1, the value a failed seek reports.
        if (base + offset < 0) {
            return SDL_SetError("seek before the start");
        }
        s->at = static_cast<size_t>(base + offset);
        return static_cast<Sint64>(s->at);
    };
    rw->read = [](SDL_RWops*, void*, size_t, size_t) -> size_t { return 0; };
    rw->write = [](SDL_RWops* self, const void* data, size_t size, size_t count) -> size_t {
        auto* s = static_cast<MemorySink*>(self->hidden.unknown.data1);
        const size_t n = size * count;
        // Grows only past the end, so going back over earlier bytes keeps the length: with 8 bytes
        // and s->at at 6, writing 4 makes it 10, writing 2 leaves it at 8.
        if (s->bytes.size() < s->at + n) {
            s->bytes.resize(s->at + n);
        }
        std::memcpy(s->bytes.data() + s->at, data, n);
        s->at += n;
        return count;
    };
    rw->close = [](SDL_RWops* self) -> int {
        SDL_FreeRW(self);
        return 0;
    };
    return rw;
}

} // namespace

bool SdlRenderer::SaveScreenshot(const std::filesystem::path& file, std::string& error) {
    PixelImage frame;
    if (!ReadPixels(frame)) {
        error = "no frame was rendered";
        return false;
    }
    // The surface borrows frame's pixels without copying them, so frame must live until
    // SDL_FreeSurface.
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(frame.rgba.data(), frame.width, frame.height,
                                                              32, frame.width * 4, SDL_PIXELFORMAT_RGBA32);
    if (!surface) {
        error = SDL_GetError();
        return false;
    }
    const SdlImageLibrary* images = SdlImageLibrary::Get(error);
    if (!images) {
        SDL_FreeSurface(surface);
        return false;
    }
    MemorySink png;
    SDL_RWops* sink = OpenMemorySink(png);
    // The 1 asks the encoder to close the stream, so it is not closed here; the bytes stay in png.
    const bool encoded = sink && images->savePngRw(surface, sink, 1) == 0;
    SDL_FreeSurface(surface);
    if (!encoded) {
        error = std::string("cannot encode the PNG: ") + SDL_GetError();
        return false;
    }
    std::error_code ec;
    if (file.has_parent_path()) {
        std::filesystem::create_directories(file.parent_path(), ec);
    }
    return WriteFileAtomically(file, png.bytes, error);
}

} // namespace Engine
