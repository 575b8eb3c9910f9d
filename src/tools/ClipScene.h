#pragma once
// The pictures and sounds tovik-clip draws: one scene a clip, asked frame by frame. Any thread; one
// scene object per writer.
#include <cstdint>
#include <memory>
#include <string>

namespace Tovik {

class ClipScene {
public:
    virtual ~ClipScene() = default;
    // Paints frame `number` of the clip into an RGB image (3 bytes a pixel), frame blocks included.
    virtual void Draw(std::uint8_t* rgb, int stride, int number) const = 0;
    // The pitch of the scene's own tone on frame `number`, 0 for silence.
    virtual double ToneHz(int number) const = 0;
    // Whether the scene has a sound of its own.
    virtual bool HasSound() const = 0;

    // "swirl" or "bounce"; null for another name.
    static std::unique_ptr<ClipScene> Make(const std::string& name, int width, int height, int frames, int fps);
};

} // namespace Tovik
