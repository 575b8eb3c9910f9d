#pragma once
// The video playback component: plays a clip frame-exact on a plane of the scene. Reading the
// frame gives the frame asked for at once; setting it seeks; playback advances by scaled game
// time times the clip's frame rate and pauses on the last frame. Pictures arrive from the
// decoder's worker and are uploaded into a streaming texture before the world is drawn; under a
// manual clock the picture drawn is always the frame asked for. Main thread only.
#include "engine/core/Object.h"
#include "engine/render/Renderer.h"
#include "engine/render/WorldDrawable.h"

#include <boost/describe.hpp>
#include <cstdint>
#include <memory>
#include <string>

namespace Engine {

class GameObject;
class VideoDecoder;

class VideoPlayer : public WorldDrawable {
public:
    // Scene fields.
    std::string url;             // the clip: under assets/ ("video/demo.mkv"), or an absolute path
    bool playOnAwake = true;     // playing from the start, without a call to Play
    Ref<GameObject> targetPlane; // the plane the picture covers; the player's own object when none

    VideoPlayer();
    ~VideoPlayer() override;

    // The frame asked for last (by a seek or by playback), clamped to the clip once it is known.
    std::int64_t Frame() const { return m_Frame; }
    // A seek: clamped to 0..FrameCount() - 1 (held as asked until the count is known).
    void SetFrame(std::int64_t frame);
    // How many seeks there have been: a frame that moved with no seek between moved by playback.
    std::uint64_t SeekCount() const { return m_Seeks; }
    // 0 until the clip is indexed, and for a clip that cannot be played.
    std::uint64_t FrameCount() const;
    double FrameRate() const;
    bool IsPrepared() const { return FrameCount() > 0; }

    void Play();
    void Pause();
    bool IsPlaying() const { return m_Playing; }

    // The frame whose picture the plane shows now; -1 before the first.
    std::int64_t ShownFrame() const { return m_Shown; }
    TextureHandle Texture() const { return m_Texture; }
    int PictureWidth() const { return m_PictureWidth; }
    int PictureHeight() const { return m_PictureHeight; }

    void Awake() override;
    void OnEnable() override;
    void Update() override;
    void OnDisable() override;
    void OnDestroy() override;
    // The plane, a unit square under its world place, covered by the picture.
    void Draw(DrawList& list, const Camera& camera) override;

    BOOST_DESCRIBE_CLASS(VideoPlayer, (WorldDrawable), (url, playOnAwake, targetPlane), (), ())

private:
    void Open();
    void Ask(std::int64_t frame);
    void TakePicture();
    void RecordShown() const;
    void ReleaseTexture();

    std::unique_ptr<VideoDecoder> m_Decoder;
    std::int64_t m_Frame = 0;
    std::uint64_t m_Seeks = 0;
    double m_Position = 0; // playback position in frames, fractional
    bool m_Playing = false;
    bool m_Clamped = false;    // m_Frame has been clamped to a known count
    std::int64_t m_Asked = -1; // the frame whose picture is on its way
    std::int64_t m_Shown = -1;
    TextureHandle m_Texture;
    IRenderer* m_TextureOwner = nullptr;
    int m_PictureWidth = 0;
    int m_PictureHeight = 0;
    int m_PictureHook = 0;
};

} // namespace Engine
