#pragma once
// The video playback component: plays a clip frame-exact on a plane of the scene. Reading the
// frame gives the frame asked for at once; setting it seeks; playback follows the clip's own
// timestamps (a variable frame rate plays at its recorded pace) and pauses on the last frame.
// Frame numbers are the clip's frames in presentation order. While the clip's sound plays the
// picture follows the sound's clock; without sound it follows scaled game time. Pictures arrive
// from the decoder's worker and are uploaded into a streaming texture before the world is drawn;
// under a manual clock the picture drawn is always the frame asked for. The picture is turned
// upright as the clip's display matrix says and keeps its proportions on the plane (aspectMode).
// A scrub-friendly copy beside the clip ("foo.proxy.mkv") gives the pictures when it still belongs
// to the clip; the sound always comes from the clip. The build setting `video.clip`, when set,
// replaces every player's url (tovik-game --clip); `audio.volume` is the sound's volume in
// percent. While the video module is still to load, a clip decoded by an earlier run shows its
// first picture from the poster cache (PosterCache) and answers from the index kept with it; the
// module loads once that picture is up, and the decoder takes over where the player has got to.
// Main thread only.
#include "engine/core/Object.h"
#include "engine/render/Renderer.h"
#include "engine/render/WorldDrawable.h"

#include <boost/describe.hpp>
#include <cstdint>
#include <future>
#include <memory>
#include <string>
#include <vector>

namespace Engine {

class ClipAudio;
class GameObject;
class VideoDecoder;
struct VideoBackend;
struct VideoFrame;
struct Poster;
struct StreamFacts;

// How the picture covers its plane: whole and in proportion (bars where the shapes differ), the
// plane filled in proportion (the picture's overhang cut off), or stretched to the plane.
enum class VideoAspectMode { Fit, Fill, Stretch };
BOOST_DESCRIBE_ENUM(VideoAspectMode, Fit, Fill, Stretch)

class VideoPlayer : public WorldDrawable {
public:
    // Scene fields.
    std::string url;             // the clip: under assets/ ("video/demo.mkv"), or an absolute path
    bool playOnAwake = true;     // playing from the start, without a call to Play
    Ref<GameObject> targetPlane; // the plane the picture covers; the player's own object when none
    VideoAspectMode aspectMode = VideoAspectMode::Fit;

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
    // Frame `frame`'s presentation time in seconds on the clip's clock; 0 before the clip is indexed.
    double TimeOf(std::int64_t frame) const;
    // Degrees the picture is turned clockwise to stand upright (0, 90, 180, 270).
    int Rotation() const;
    // The file the pictures come from: the clip, or its proxy.
    const std::string& PicturePath() const {
        OpenIfPending();
        return m_PicturePath;
    }

    // The clip has a sound track that plays.
    bool HasSound() const;
    // The audio clock: the clip time, in seconds, of the sound heard now; negative while the
    // clip's sound is silent (paused, no track, its track over).
    double AudioClock() const;

    void Play();
    void Pause();
    bool IsPlaying() const { return m_Playing; }

    // The frame whose picture the plane shows now; -1 before the first.
    std::int64_t ShownFrame() const { return m_Shown; }
    TextureHandle Texture() const { return m_Texture; }
    int PictureWidth() const { return m_PictureWidth; }
    int PictureHeight() const { return m_PictureHeight; }

    // Whether a player woken now may start from a kept first picture: the run neither records,
    // replays nor writes its sound on a manual clock, and the poster cache holds some entry. A
    // program that maps the video module at start asks this first, so that the load does not
    // hold up the start that the picture makes quick.
    static bool MayStartFromPoster();

    void Awake() override;
    void OnEnable() override;
    void Update() override;
    void OnDisable() override;
    void OnDestroy() override;
    // The plane, a unit square under its world place, covered by the picture.
    void Draw(DrawList& list, const Camera& camera) override;

    BOOST_DESCRIBE_CLASS(VideoPlayer, (WorldDrawable), (url, playOnAwake, targetPlane, aspectMode), (), ())

private:
    // The clip's file, as the setting or the url names it; empty (logged) when there is none.
    std::string ClipFile() const;
    void Open();
    void OpenIfPending() const;
    // Shows the clip's cached first picture until the module is in; false when it has none.
    bool HoldPoster();
    // The module is wanted now: the decoder takes over from the poster.
    void ReleasePoster();
    // Keeps the first picture and the index of a clip opened without a poster, for the next start.
    void KeepPoster(const VideoFrame& picture);
    void TakeIndex(std::vector<double> times, const StreamFacts& facts);
    void Show(const VideoFrame& picture);
    void OpenPictures(const std::string& path);
    // Once the pictures' file is indexed: its frame times, and a proxy that turns out not to match.
    void Settle();
    // The last frame shown at or before clip time `seconds`.
    std::int64_t FrameAt(double seconds) const;
    void StartSound();
    void StopSound();
    void Ask(std::int64_t frame);
    void TakePicture();
    void RecordShown() const;
    void ReleaseTexture();

    const VideoBackend* m_Backend = nullptr;
    bool m_OpenPending = false; // woken while the video module was loading; not opened yet
    std::unique_ptr<VideoDecoder> m_Decoder;
    std::unique_ptr<ClipAudio> m_Sound;
    std::string m_ClipPath;
    std::string m_PicturePath;
    std::int64_t m_ProxyFrames = -1; // the frame count a proxy in use promises
    std::vector<double> m_Times;     // each frame's presentation time, once indexed
    int m_Rotation = 0;
    double m_SampleAspect = 1;
    std::int64_t m_Frame = 0;
    std::uint64_t m_Seeks = 0;
    double m_Clock = 0; // playback position: clip time in seconds
    bool m_Playing = false;
    bool m_Clamped = false;    // m_Frame has been clamped to a known count
    std::int64_t m_Asked = -1; // the frame whose picture is on its way
    std::int64_t m_Shown = -1;
    TextureHandle m_Texture;
    IRenderer* m_TextureOwner = nullptr;
    int m_PictureWidth = 0;
    int m_PictureHeight = 0;
    int m_PictureHook = 0;
    bool m_FallingBehindTold = false;
    int m_ReplayFields[2] = {0, 0};
    // While held: the cached first picture and index; the sound's start it stands in for (clip
    // time, or negative while silent) and the mixer's count of frames taken then.
    std::unique_ptr<Poster> m_Poster;
    bool m_PosterShown = false;
    double m_HeldSoundFrom = -1;
    std::int64_t m_HeldSoundAt = 0;
    std::string m_Identity; // the clip's as it was opened, for its poster
    bool m_PosterKept = false;
    std::future<std::string> m_PosterWrite; // the reason when the poster could not be kept
};

} // namespace Engine
