#pragma once
// A renderer back end: textures by handle, one frame of textured quads and text drawn from a
// draw list, present, and the pixels of the last frame. Coordinates are the phone's reference
// screen pixels (Application::Screen(), 1080x1920 by default), origin at the top left; the back
// end scales them to its output. Main thread only.
#include "engine/core/Vector.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Engine {

struct TextureHandle {
    uint32_t id = 0;
    explicit operator bool() const { return id != 0; }
    bool operator==(const TextureHandle&) const = default;
};

// Static: uploaded now and then. Streaming: rewritten often (a decoder's frames). Smooth: static,
// and filtered when drawn at another size (drawn shapes and text keep soft edges when scaled).
enum class TextureUsage { Static, Streaming, Smooth };

struct RectF {
    float x = 0, y = 0, w = 0, h = 0;
    bool operator==(const RectF&) const = default;
};

struct Quad {
    TextureHandle texture; // none: a rectangle of the tint colour
    RectF dest;
    RectF source{0, 0, 1, 1}; // in texture coordinates, 0..1
    Color tint;
    float rotationDegrees = 0; // about the centre of dest, clockwise on screen
};

struct TextRun {
    uint32_t offset = 0; // into the draw list's text bytes
    uint32_t length = 0;
    Vector2 position; // top left
    float size = 32;  // pixel height
    Color color;
};

// One frame's drawing, in submission order (later draws over earlier ones). Kept across frames so
// a steady frame reuses its storage.
class DrawList {
public:
    enum class Kind : uint8_t { Quad, Text };
    struct Command {
        Kind kind;
        uint32_t index; // into Quads() or Texts()
    };

    void Clear() {
        m_CommandCount = 0;
        m_QuadCount = 0;
        m_Texts.clear();
        m_Bytes.clear();
    }
    void AddQuad(const Quad& quad) { NewQuad() = quad; }
    // A default quad appended for the caller to fill in place: no quad built aside and copied.
    Quad& NewQuad() {
        Quad& quad = Append();
        quad = Quad{};
        return quad;
    }
    // The commonest quad, the whole texture upright, each field written once.
    void AddQuad(TextureHandle texture, const RectF& dest, const Color& tint) {
        if (m_QuadCount == m_QuadRoom || m_CommandCount == m_CommandRoom) [[unlikely]] {
            // Last in its caller, so the common path keeps no registers across a call.
            return AddQuadGrowing(texture, dest, tint);
        }
        Quad& quad = Append();
        quad.texture = texture;
        quad.dest = dest;
        quad.source = {0, 0, 1, 1};
        quad.tint = tint;
        quad.rotationDegrees = 0;
    }
    void AddText(std::string_view text, Vector2 position, float size, Color color) {
        AddCommand(Kind::Text, static_cast<uint32_t>(m_Texts.size()));
        m_Texts.push_back({static_cast<uint32_t>(m_Bytes.size()), static_cast<uint32_t>(text.size()),
                           position, size, color});
        m_Bytes.append(text);
    }

    std::span<const Command> Commands() const { return {m_Commands.data(), m_CommandCount}; }
    const Quad& QuadAt(uint32_t index) const { return m_Quads[index]; }
    const TextRun& TextAt(uint32_t index) const { return m_Texts[index]; }
    std::string_view TextOf(const TextRun& run) const {
        return std::string_view(m_Bytes).substr(run.offset, run.length);
    }
    bool Empty() const { return m_CommandCount == 0; }

private:
    // Commands and quads are written into storage kept from frame to frame, which grows out of
    // line: a frame's many appends are a store each.
    Quad& Append() {
        if (m_QuadCount == m_QuadRoom) [[unlikely]] {
            m_QuadRoom = Grow(m_Quads);
        }
        AddCommand(Kind::Quad, m_QuadCount);
        return m_Quads.data()[m_QuadCount++];
    }
    void AddCommand(Kind kind, uint32_t index) {
        if (m_CommandCount == m_CommandRoom) [[unlikely]] {
            m_CommandRoom = Grow(m_Commands);
        }
        m_Commands.data()[m_CommandCount++] = {kind, index};
    }
    [[gnu::noinline]] void AddQuadGrowing(TextureHandle texture, const RectF& dest, const Color& tint) {
        m_QuadRoom = Grow(m_Quads);
        m_CommandRoom = Grow(m_Commands);
        AddQuad(texture, dest, tint);
    }
    template <typename T> [[gnu::noinline]] static uint32_t Grow(std::vector<T>& storage) {
        storage.resize(std::max<size_t>(64, storage.size() * 2));
        return static_cast<uint32_t>(storage.size());
    }

    std::vector<Command> m_Commands;
    uint32_t m_CommandCount = 0, m_CommandRoom = 0;
    std::vector<Quad> m_Quads;
    uint32_t m_QuadCount = 0, m_QuadRoom = 0;
    std::vector<TextRun> m_Texts;
    std::string m_Bytes;
};

// A picture as 8-bit 4:2:0 planes, as video decoders give it: luma (Y) at full size, then the blue
// and red differences (U, V) at half size each way, rounded up; rows from the top, each plane's
// `pitches[i]` bytes apart.
struct PlanarImage {
    const uint8_t* planes[3] = {};
    int pitches[3] = {};
};

// Pixels, RGBA, 8 bits a channel, rows from the top.
struct PixelImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;
};

class IRenderer {
public:
    virtual ~IRenderer() = default;

    // A texture of width x height RGBA pixels; an empty handle when it cannot be made.
    virtual TextureHandle CreateTexture(int width, int height, TextureUsage usage) = 0;
    // Replaces the whole texture: `pitch` bytes a row of RGBA pixels. False for an unknown handle
    // or a planar one.
    virtual bool UpdateTexture(TextureHandle texture, const uint8_t* rgba, int pitch) = 0;
    // A streaming texture of width x height pixels fed with 4:2:0 planes; the back end converts
    // them for the screen as it draws. An empty handle when it cannot be made.
    virtual TextureHandle CreatePlanarTexture(int width, int height) = 0;
    // Replaces the whole planar texture. False for an unknown handle or one that is not planar.
    virtual bool UpdatePlanarTexture(TextureHandle texture, const PlanarImage& image) = 0;
    virtual void DestroyTexture(TextureHandle texture) = 0;

    virtual void BeginFrame(Color clear) = 0;
    virtual void Draw(const DrawList& list) = 0;
    virtual void Present() = 0;

    // The last presented frame at the output size; false when there is none to read.
    virtual bool ReadPixels(PixelImage& out) = 0;
    // Writes the last presented frame as a PNG file; false with the reason in `error`.
    virtual bool SaveScreenshot(const std::filesystem::path& file, std::string& error) = 0;
};

} // namespace Engine
