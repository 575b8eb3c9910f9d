#include "engine/video/VideoPlayer.h"

#include "engine/replay/Replay.h"
#include "engine/video/ClipAudio.h"
#include "engine/store/BuildSettings.h"
#include "engine/render/Camera.h"
#include "engine/core/Debug.h"
#include "engine/scene/GameObject.h"
#include "engine/render/SpriteSystem.h"
#include "engine/time/Time.h"
#include "engine/scene/Transform.h"
#include "engine/video/VideoBackend.h"
#include "engine/video/PictureUpload.h"
#include "engine/video/PosterCache.h"
#include "engine/video/VideoDecoder.h"
#include "engine/scene/World.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <string>

namespace Engine {
namespace {

// A frame rate for clips that state none.
constexpr double DEFAULT_FRAME_RATE = 30.0;
// How long a frame of a manual-clock run waits for its picture before it gives up.
constexpr auto PICTURE_WAIT = std::chrono::seconds(10);
// Containers round frame times (Matroska to the millisecond): a clock this close to a frame's
// time has reached it.
constexpr double TIME_SLACK = 0.001;

constexpr const char* CLIP_SETTING = "video.clip";
constexpr const char* VOLUME_SETTING = "audio.volume";
constexpr const char* CACHE_SETTING = "video.cache_mb";
constexpr long DEFAULT_CACHE_MB = 256;
constexpr long MAX_CACHE_MB = 16384;
const bool s_Rules = BuildSettings::Declare(VOLUME_SETTING, SettingRule::WholeNumber(0, 100)) &&
                     BuildSettings::Declare(CACHE_SETTING, SettingRule::WholeNumber(1, MAX_CACHE_MB));

float Volume() {
    // Checked before the run starts; a value that got past it anyway plays at full volume.
    const std::string text = BuildSettings::GetOr(VOLUME_SETTING, "100");
    char* end = nullptr;
    const long percent = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || percent < 0 || percent > 100) {
        return 1.0f;
    }
    return static_cast<float>(percent) / 100.0f;
}

std::size_t CacheBytes() {
    // Checked before the run starts; a value that got past it anyway gives the default.
    const std::string text = BuildSettings::GetOr(CACHE_SETTING, std::to_string(DEFAULT_CACHE_MB));
    char* end = nullptr;
    long megabytes = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || megabytes < 1 || megabytes > MAX_CACHE_MB) {
        megabytes = DEFAULT_CACHE_MB;
    }
    return static_cast<std::size_t>(megabytes) << 20;
}

// As the proxy match names it (ProxyMatch::PathFor): a proxy's match needs the module.
std::filesystem::path ProxyBeside(const std::string& clip) {
    std::filesystem::path path(clip);
    path.replace_extension(".proxy.mkv");
    return path;
}

} // namespace

VideoPlayer::VideoPlayer() = default;
VideoPlayer::~VideoPlayer() {
    if (m_PosterWrite.valid()) {
        m_PosterWrite.wait();
    }
    for (int& field : m_ReplayFields) {
        if (field != 0) {
            Replay::RemoveStateField(field);
        }
    }
    if (m_Sound) {
        World::Get().Audio().RemoveSource(m_Sound.get());
    }
}

void VideoPlayer::Awake() {
    (void)s_Rules;
    m_Playing = playOnAwake;
    // The frame asked for and the picture shown belong to the world state a replay checks.
    if (m_ReplayFields[0] == 0) {
        m_ReplayFields[0] = Replay::AddStateField("video frame", [this] { return Frame(); });
        m_ReplayFields[1] = Replay::AddStateField("video picture", [this] { return ShownFrame(); });
    }
    // While the video module is still loading, the clip opens when first asked about or at the
    // first update, so the other objects' waking overlaps the load. A recorded or replayed run
    // opens it at once: the clip's identity belongs to the recording's start.
    if (VideoBackend::IsLoaded() || Replay::CurrentMode() != Replay::Mode::Off) {
        Open();
    } else if (!HoldPoster()) {
        VideoBackend::Preload();
        m_OpenPending = true;
    }
}

bool VideoPlayer::MayStartFromPoster() {
    // A recording names the clip at its start; a manual clock's sound output is the same every
    // run, and its first frame's sound needs the clip.
    return Replay::CurrentMode() == Replay::Mode::Off && !(Time::IsManualClock() && World::Get().Audio().Sink()) &&
           PosterCache::AnyKept();
}

bool VideoPlayer::HoldPoster() {
    if (!MayStartFromPoster()) {
        return false;
    }
    const std::string clip = ClipFile();
    std::error_code ec;
    if (clip.empty() || std::filesystem::exists(ProxyBeside(clip), ec)) {
        return false;
    }
    std::optional<Poster> poster = PosterCache::Load(clip);
    if (!poster) {
        return false;
    }
    m_Poster = std::make_unique<Poster>(std::move(*poster));
    m_ClipPath = clip;
    m_PicturePath = clip;
    m_ProxyFrames = -1;
    TakeIndex(m_Poster->frameTimes, m_Poster->facts);
    Debug::Log("Video " + clip + ": its first picture from the poster cache until the decoder is in");
    return true;
}

void VideoPlayer::ReleasePoster() {
    // The clock has moved on while the poster was up; opening sets it back to the frame's time.
    const double clock = m_Clock;
    m_Poster.reset();
    m_PosterKept = true; // the entry just shown is the clip's
    Open();
    m_Clock = clock;
    // The sound goes on from where it would be had it started with the poster.
    if (m_Sound && m_HeldSoundFrom >= 0) {
        const auto taken = World::Get().Audio().Consumed() - m_HeldSoundAt;
        m_Sound->Start(m_HeldSoundFrom + static_cast<double>(taken) / AudioMixer::RATE);
    }
    m_HeldSoundFrom = -1;
}

void VideoPlayer::KeepPoster(const VideoFrame& picture) {
    m_PosterKept = true;
    if (m_Identity.empty() || m_ProxyFrames >= 0 || m_PicturePath != m_ClipPath || !m_Decoder ||
        m_Decoder->FrameCount() == 0) {
        return;
    }
    // Copied now: the planes go back to the decoder's keeping once shown.
    auto poster = std::make_shared<Poster>();
    poster->frameCount = m_Decoder->FrameCount();
    poster->frameRate = m_Decoder->FrameRate();
    poster->frameTimes = m_Decoder->FrameTimes();
    poster->facts = m_Decoder->Facts();
    poster->hasSound = m_Sound != nullptr;
    const int rows[3] = {picture.height, (picture.height + 1) / 2, (picture.height + 1) / 2};
    const int rowBytes[3] = {picture.width, (picture.width + 1) / 2, (picture.width + 1) / 2};
    auto planes = std::make_shared<std::vector<std::uint8_t>>();
    std::size_t offsets[3] = {};
    for (int plane = 0; plane < 3; ++plane) {
        offsets[plane] = planes->size();
        for (int row = 0; row < rows[plane]; ++row) {
            const std::uint8_t* from = picture.planes[plane] + static_cast<std::ptrdiff_t>(row) * picture.pitches[plane];
            planes->insert(planes->end(), from, from + rowBytes[plane]);
        }
    }
    poster->picture.index = picture.index;
    poster->picture.width = picture.width;
    poster->picture.height = picture.height;
    for (int plane = 0; plane < 3; ++plane) {
        poster->picture.planes[plane] = planes->data() + offsets[plane];
        poster->picture.pitches[plane] = rowBytes[plane];
    }
    poster->picture.storage = std::move(planes);
    // Written beside the run: the clip's entry may already be the same.
    m_PosterWrite = std::async(std::launch::async, [clip = m_ClipPath, identity = m_Identity, poster] {
        std::optional<Poster> kept = PosterCache::Load(clip);
        std::string error;
        if (!kept && !PosterCache::Store(clip, identity, *poster, error)) {
            return error;
        }
        return std::string();
    });
}

void VideoPlayer::TakeIndex(std::vector<double> times, const StreamFacts& facts) {
    m_Times = std::move(times);
    // A proxy has its turn in its pixels already.
    m_Rotation = facts.rotation;
    m_SampleAspect = facts.sampleAspect;
    bool ordered = !m_Times.empty();
    for (std::size_t i = 1; i < m_Times.size() && ordered; ++i) {
        ordered = m_Times[i] > m_Times[i - 1];
    }
    if (!ordered || facts.timeBase <= 0) {
        // No usable timestamps: the stated rate paces the frames.
        const double rate = FrameRate();
        for (std::size_t i = 0; i < m_Times.size(); ++i) {
            m_Times[i] = static_cast<double>(i) / rate;
        }
    }
    m_Clock = TimeOf(m_Frame);
}

void VideoPlayer::OpenIfPending() const {
    if (!m_OpenPending) {
        return;
    }
    // Never a const object: components live in their scene's objects.
    auto* self = const_cast<VideoPlayer*>(this);
    self->m_OpenPending = false;
    self->Open();
    // The sound OnEnable would have started had the clip been open then.
    if (self->m_PictureHook && self->m_Playing) {
        self->StartSound();
    }
}

std::string VideoPlayer::ClipFile() const {
    const std::string chosen = BuildSettings::GetOr(CLIP_SETTING, "");
    const std::string clip = chosen.empty() ? url : chosen;
    if (clip.empty()) {
        return {};
    }
    std::filesystem::path path(clip);
    if (path.is_relative() && chosen.empty()) {
        path = Assets::Root() / path;
    }
    return path.string();
}

void VideoPlayer::Open() {
    m_ClipPath = ClipFile();
    if (m_ClipPath.empty()) {
        Debug::LogError("VideoPlayer " + gameObject().Path() + ": no clip (url is empty)");
        return;
    }
    const std::filesystem::path path(m_ClipPath);
    std::string error;
    m_Backend = VideoBackend::Get(error);
    if (!m_Backend) {
        Debug::LogError("Video " + m_ClipPath + ": " + error);
        return;
    }
    // A replay plays the clip its recording played, or none.
    if (ReplaySession::Current()) {
        ReplaySession::NoteIdentity("clip " + url, ReplaySession::HashFile(path));
    }
    if (!m_PosterKept) {
        m_Identity = PosterCache::Identity(m_ClipPath);
    }
    ProxyMatch proxy = m_Backend->findProxy(m_ClipPath);
    if (!proxy.proxy.empty() && !proxy.problem.empty()) {
        Debug::LogWarning("Video " + m_ClipPath + ": its proxy " + proxy.proxy + " is not used: " + proxy.problem);
    }
    const bool useProxy = !proxy.proxy.empty() && proxy.problem.empty();
    m_ProxyFrames = useProxy ? proxy.frames : -1;
    OpenPictures(useProxy ? proxy.proxy : m_ClipPath);
    m_Sound = m_Backend->openAudio(m_ClipPath);
    if (!m_Sound->Problem().empty()) {
        Debug::LogWarning("Video " + m_ClipPath + ": " + m_Sound->Problem());
    }
    if (m_Sound->HasSound()) {
        m_Sound->SetVolume(Volume());
        World::Get().Audio().AddSource(m_Sound.get());
    } else {
        m_Sound.reset();
    }
    Settle();
    Ask(m_Frame);
}

void VideoPlayer::OpenPictures(const std::string& path) {
    m_PicturePath = path;
    m_Times.clear();
    VideoDecoderOptions options;
    options.cacheBytes = CacheBytes();
    m_Decoder = m_Backend->openDecoder(path, options);
    if (Time::IsManualClock() || Replay::CurrentMode() != Replay::Mode::Off) {
        // A scripted, test or recorded run knows the clip's length from its first frame on, every time.
        m_Decoder->WaitUntilSettled(PICTURE_WAIT);
        m_Decoder->FlushErrors();
    }
    m_Decoder->SetPlaying(m_Playing);
}

void VideoPlayer::Settle() {
    if (!m_Decoder || !m_Times.empty() || m_Decoder->FrameCount() == 0) {
        return;
    }
    if (m_ProxyFrames >= 0 && m_Decoder->FrameCount() != static_cast<std::uint64_t>(m_ProxyFrames)) {
        Debug::LogWarning("Video " + m_ClipPath + ": its proxy " + m_PicturePath + " is not used: it has " +
                          std::to_string(m_Decoder->FrameCount()) + " frames, not the original's " +
                          std::to_string(m_ProxyFrames));
        m_ProxyFrames = -1;
        OpenPictures(m_ClipPath);
        if (m_Decoder->FrameCount() == 0) {
            return;
        }
    }
    if (m_ProxyFrames >= 0) {
        Debug::Log("Video " + m_ClipPath + ": pictures from its proxy " + m_PicturePath);
    }
    TakeIndex(m_Decoder->FrameTimes(), m_Decoder->Facts());
}

std::uint64_t VideoPlayer::FrameCount() const {
    OpenIfPending();
    if (m_Poster) {
        return m_Poster->frameCount;
    }
    return m_Decoder ? m_Decoder->FrameCount() : 0;
}

double VideoPlayer::FrameRate() const {
    OpenIfPending();
    const double rate = m_Poster ? m_Poster->frameRate : m_Decoder ? m_Decoder->FrameRate() : 0;
    return rate > 0 ? rate : DEFAULT_FRAME_RATE;
}

double VideoPlayer::TimeOf(std::int64_t frame) const {
    OpenIfPending();
    if (m_Times.empty()) {
        return 0;
    }
    return m_Times[static_cast<std::size_t>(std::clamp<std::int64_t>(frame, 0, std::ssize(m_Times) - 1))];
}

std::int64_t VideoPlayer::FrameAt(double seconds) const {
    const auto after = std::upper_bound(m_Times.begin(), m_Times.end(), seconds + TIME_SLACK);
    return std::max<std::int64_t>(0, (after - m_Times.begin()) - 1);
}

int VideoPlayer::Rotation() const {
    OpenIfPending();
    return m_Rotation;
}

bool VideoPlayer::HasSound() const {
    OpenIfPending();
    return m_Sound != nullptr || (m_Poster && m_Poster->hasSound);
}

double VideoPlayer::AudioClock() const {
    OpenIfPending();
    if (m_Poster) {
        if (!m_Poster->hasSound || m_HeldSoundFrom < 0) {
            return -1;
        }
        // Where the sound would be had it started with the poster: what the mixer has taken since.
        const AudioMixer& mixer = World::Get().Audio();
        const auto heard = mixer.Consumed() - m_HeldSoundAt - mixer.Pending();
        return std::max(m_HeldSoundFrom + static_cast<double>(heard) / AudioMixer::RATE, 0.0);
    }
    if (!m_Sound || !m_Sound->IsSounding() || m_Sound->Ended()) {
        return -1;
    }
    // What the sound made last is still on its way to the ears.
    const double heard = m_Sound->NextTime() -
                         static_cast<double>(World::Get().Audio().Pending()) / AudioMixer::RATE;
    return std::max(heard, 0.0);
}

void VideoPlayer::StartSound() {
    if (m_Sound) {
        World::Get().Audio().Drop();
        m_Sound->Start(TimeOf(m_Frame));
    } else if (m_Poster && m_Poster->hasSound) {
        World::Get().Audio().Drop();
        m_HeldSoundFrom = TimeOf(m_Frame);
        m_HeldSoundAt = World::Get().Audio().Consumed();
    }
}

void VideoPlayer::StopSound() {
    if (m_Sound && m_Sound->IsSounding()) {
        m_Sound->Stop();
        World::Get().Audio().Drop();
    } else if (m_Poster && m_HeldSoundFrom >= 0) {
        m_HeldSoundFrom = -1;
        World::Get().Audio().Drop();
    }
}

void VideoPlayer::SetFrame(std::int64_t frame) {
    OpenIfPending();
    ++m_Seeks;
    const auto count = static_cast<std::int64_t>(FrameCount());
    m_Clamped = count > 0;
    m_Frame = count > 0 ? std::clamp<std::int64_t>(frame, 0, count - 1) : std::max<std::int64_t>(frame, 0);
    m_Clock = TimeOf(m_Frame);
    if (m_Playing) {
        StartSound();
    }
    Ask(m_Frame);
}

void VideoPlayer::Play() {
    OpenIfPending();
    if (!m_Playing) {
        m_Playing = true;
        m_Clock = TimeOf(m_Frame);
        StartSound();
    }
    if (m_Decoder) {
        m_Decoder->SetPlaying(true);
    }
}

void VideoPlayer::Pause() {
    OpenIfPending();
    m_Playing = false;
    m_Clock = TimeOf(m_Frame);
    StopSound();
    if (m_Decoder) {
        m_Decoder->SetPlaying(false);
    }
}

void VideoPlayer::Ask(std::int64_t frame) {
    if (m_Decoder) {
        m_Asked = frame;
        m_Decoder->Request(frame);
    }
}

void VideoPlayer::OnEnable() {
    WorldDrawable::OnEnable();
    // Pictures are taken before the world is drawn, whether or not a camera sees the plane.
    m_PictureHook = World::Get().AddFrameHook(FramePhase::BeforeRender, [this] { TakePicture(); });
    if (m_Playing) {
        StartSound();
    }
}

void VideoPlayer::OnDisable() {
    WorldDrawable::OnDisable();
    World::Get().RemoveFrameHook(m_PictureHook);
    m_PictureHook = 0;
    StopSound();
}

void VideoPlayer::OnDestroy() {
    m_OpenPending = false;
    m_Poster.reset();
    if (m_PosterWrite.valid()) {
        m_PosterWrite.wait();
    }
    if (m_PictureHook) {
        World::Get().RemoveFrameHook(m_PictureHook);
        m_PictureHook = 0;
    }
    ReleaseTexture();
    if (m_Sound) {
        World::Get().Audio().RemoveSource(m_Sound.get());
        m_Sound.reset();
    }
    m_Decoder.reset();
}

void VideoPlayer::Update() {
    OpenIfPending();
    if (m_Poster && m_PosterShown) {
        // The first picture is up: the module may load now. A manual clock waits for it here, as
        // a start without a poster waits in its first frame.
        VideoBackend::Preload();
        if (Time::IsManualClock() || VideoBackend::IsLoaded()) {
            ReleasePoster();
        }
    }
    if (m_PosterWrite.valid() && m_PosterWrite.wait_for(std::chrono::seconds(0)) == std::future_status::ready) {
        if (const std::string error = m_PosterWrite.get(); !error.empty()) {
            Debug::LogWarning("Video " + m_ClipPath + ": its first picture is not kept for the next start: " + error);
        }
    }
    if (!m_Poster) {
        if (!m_Decoder) {
            return;
        }
        m_Decoder->FlushErrors();
        if (!m_FallingBehindTold && m_Decoder->FallsBehindScrubbing()) {
            m_FallingBehindTold = true;
            Debug::LogWarning("Video " + m_ClipPath +
                              ": scrubbing back cannot keep up with this clip; a copy made for scrubbing keeps up: "
                              "tovik-clip proxy " +
                              m_ClipPath);
        }
    }
    const bool wasSettled = !m_Times.empty();
    Settle();
    const auto count = static_cast<std::int64_t>(FrameCount());
    if (count == 0 || m_Times.empty()) {
        return;
    }
    if (!m_Clamped) {
        // A seek asked for before the clip was indexed now knows its bounds.
        m_Clamped = true;
        const std::int64_t clamped = std::clamp<std::int64_t>(m_Frame, 0, count - 1);
        if (clamped != m_Frame) {
            m_Frame = clamped;
            Ask(m_Frame);
        }
    }
    if (!wasSettled) {
        m_Clock = TimeOf(m_Frame);
        if (m_Playing) {
            StartSound();
        }
    }
    if (!m_Playing) {
        return;
    }
    const double heard = Replay::Real(ReplayChannel::AudioClock, AudioClock());
    if (heard >= 0) {
        // The picture drawn now stays up while this frame's sound is heard: it shows where the
        // sound will be by the end of it, as the game-time clock does.
        m_Clock = heard + Time::UnscaledDeltaTime();
    } else {
        m_Clock += Time::DeltaTime();
    }
    // Playback never steps back: a sound clock that has just been restarted may read a hair early.
    std::int64_t next = std::max(m_Frame, FrameAt(m_Clock));
    if (next >= count - 1) {
        next = count - 1;
        Pause();
    }
    if (next != m_Frame) {
        m_Frame = next;
        Ask(m_Frame);
    }
}

void VideoPlayer::TakePicture() {
    if (m_Poster) {
        if (!Time::IsManualClock() || m_Frame == 0) {
            if (!m_PosterShown) {
                m_PosterShown = true;
                Show(m_Poster->picture);
            }
            RecordShown();
            return;
        }
        // A manual clock draws the frame asked for: another than the first needs the decoder now.
        ReleasePoster();
    }
    if (!m_Decoder) {
        return;
    }
    std::optional<VideoFrame> picture;
    if (Replay::IsPlaying()) {
        // The picture the recording showed on this frame, however long its decode takes here.
        const std::int64_t shown = Replay::Int(ReplayChannel::VideoShown, m_Shown);
        if (shown >= 0 && shown != m_Shown) {
            // Asked for on its own: the playhead here may have moved past it before it decoded.
            m_Decoder->Request(shown);
            picture = m_Decoder->WaitForFrame(shown, PICTURE_WAIT);
            if (m_Asked >= 0 && m_Asked != shown) {
                m_Decoder->Request(m_Asked);
            }
        }
        if (shown == m_Asked) {
            m_Asked = -1;
        }
    } else if (Time::IsManualClock() && m_Asked >= 0) {
        // Scripted and test runs: the frame drawn is the frame asked for, however long it takes.
        picture = m_Decoder->WaitForFrame(m_Asked, PICTURE_WAIT);
        if (!picture && !m_Decoder->HasFailed() && m_Decoder->FrameCount() > 0) {
            Debug::LogError("VideoPlayer " + gameObject().Path() + ": frame " + std::to_string(m_Asked) +
                            " did not arrive in time");
        }
        m_Asked = -1;
    } else {
        picture = m_Decoder->TakeFrame();
        if (picture && picture->index == m_Asked) {
            m_Asked = -1;
        }
    }
    if (!picture) {
        RecordShown();
        return;
    }
    if (!picture->failed) {
        Show(*picture);
        if (picture->index == 0 && !m_PosterKept) {
            KeepPoster(*picture);
        }
    }
    m_Decoder->Recycle(std::move(*picture));
    RecordShown();
}

void VideoPlayer::Show(const VideoFrame& picture) {
    IRenderer* renderer = World::Get().Renderer();
    if (renderer) {
        if (m_Texture && (m_TextureOwner != renderer || m_PictureWidth != picture.width ||
                          m_PictureHeight != picture.height)) {
            ReleaseTexture();
        }
        if (!m_Texture) {
            m_Texture = renderer->CreatePlanarTexture(picture.width, picture.height);
            m_TextureOwner = m_Texture ? renderer : nullptr;
        }
        if (m_Texture) {
            UploadPicture(*renderer, m_Texture, picture);
        }
    }
    m_PictureWidth = picture.width;
    m_PictureHeight = picture.height;
    m_Shown = picture.index;
}

void VideoPlayer::RecordShown() const {
    if (Replay::IsRecording()) {
        Replay::Int(ReplayChannel::VideoShown, m_Shown);
    }
}

void VideoPlayer::Draw(DrawList& list, const Camera& camera) {
    const GameObject* plane = targetPlane ? targetPlane.Get() : &gameObject();
    if (!m_Texture || !plane->activeInHierarchy()) {
        return;
    }
    const Transform& place = plane->transform();
    const Vector3 centre = place.Position();
    const Vector3 right = place.LocalToWorldMatrix().MultiplyPoint({0.5f, 0, 0});
    const Vector3 up = place.LocalToWorldMatrix().MultiplyPoint({0, 0.5f, 0});
    const Vector2 c = SpriteSystem::ToDrawPoint(camera, centre);
    const Vector2 r = SpriteSystem::ToDrawPoint(camera, right);
    const Vector2 u = SpriteSystem::ToDrawPoint(camera, up);
    const float planeWidth = 2 * (r - c).Magnitude();
    const float planeHeight = 2 * (u - c).Magnitude();
    if (!(planeWidth > 0) || !(planeHeight > 0)) {
        return;
    }
    // The picture's shape once upright: its pixels' shape applied, a quarter turn swapping the sides.
    const bool quarter = m_Rotation == 90 || m_Rotation == 270;
    const float storedWidth = static_cast<float>(m_PictureWidth * m_SampleAspect);
    const float storedHeight = static_cast<float>(m_PictureHeight);
    const float uprightAspect = quarter ? storedHeight / storedWidth : storedWidth / storedHeight;
    const float planeAspect = planeWidth / planeHeight;
    float width = planeWidth;  // the upright picture's size on screen
    float height = planeHeight;
    float keepX = 1; // the share of the upright picture's width and height that is shown
    float keepY = 1;
    if (aspectMode != VideoAspectMode::Stretch && std::isfinite(uprightAspect) && uprightAspect > 0) {
        const bool wider = uprightAspect > planeAspect;
        if (aspectMode == VideoAspectMode::Fit) {
            (wider ? height : width) = wider ? planeWidth / uprightAspect : planeHeight * uprightAspect;
        } else {
            (wider ? keepX : keepY) = wider ? planeAspect / uprightAspect : uprightAspect / planeAspect;
        }
    }
    Quad quad;
    quad.texture = m_Texture;
    // The texture is drawn as stored and turned about its centre: for a quarter turn its sides
    // are laid out swapped, and so is the cut of a fill.
    const float drawWidth = quarter ? height : width;
    const float drawHeight = quarter ? width : height;
    quad.dest = {c.x - drawWidth / 2, c.y - drawHeight / 2, drawWidth, drawHeight};
    const float keepU = quarter ? keepY : keepX;
    const float keepV = quarter ? keepX : keepY;
    quad.source = {(1 - keepU) / 2, (1 - keepV) / 2, keepU, keepV};
    // World rotation is counter-clockwise; the screen's y points down, so it reads clockwise.
    quad.rotationDegrees =
        std::atan2(r.y - c.y, r.x - c.x) * 180.0f / std::numbers::pi_v<float> + static_cast<float>(m_Rotation);
    list.AddQuad(quad);
}

void VideoPlayer::ReleaseTexture() {
    if (m_Texture && m_TextureOwner && m_TextureOwner == World::Get().Renderer()) {
        m_TextureOwner->DestroyTexture(m_Texture);
    }
    m_Texture = {};
    m_TextureOwner = nullptr;
}

} // namespace Engine
