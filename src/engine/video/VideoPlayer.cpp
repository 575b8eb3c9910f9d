#include "engine/video/VideoPlayer.h"

#include "engine/replay/Replay.h"

#include "engine/store/BuildSettings.h"
#include "engine/render/Camera.h"
#include "engine/core/Debug.h"
#include "engine/scene/GameObject.h"
#include "engine/render/SpriteSystem.h"
#include "engine/time/Time.h"
#include "engine/scene/Transform.h"
#include "engine/video/VideoDecoder.h"
#include "engine/scene/World.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Engine {
namespace {

// A frame rate for clips that state none.
constexpr double DEFAULT_FRAME_RATE = 30.0;
// How long a frame of a manual-clock run waits for its picture before it gives up.
constexpr auto PICTURE_WAIT = std::chrono::seconds(10);

} // namespace

VideoPlayer::VideoPlayer() = default;
VideoPlayer::~VideoPlayer() = default;

void VideoPlayer::Awake() {
    m_Playing = playOnAwake;
    Open();
}

void VideoPlayer::Open() {
    if (url.empty()) {
        Debug::LogError("VideoPlayer " + gameObject().Path() + ": no clip (url is empty)");
        return;
    }
    std::filesystem::path path(url);
    if (path.is_relative()) {
        path = Assets::Root() / path;
    }
    m_Decoder = std::make_unique<VideoDecoder>(path.string());
    if (Time::IsManualClock() || Replay::CurrentMode() != Replay::Mode::Off) {
        // A scripted, test or recorded run knows the clip's length from its first frame on, every time.
        m_Decoder->WaitUntilSettled(PICTURE_WAIT);
        m_Decoder->FlushErrors();
    }
    m_Decoder->SetPlaying(m_Playing);
    Ask(m_Frame);
}

std::uint64_t VideoPlayer::FrameCount() const {
    return m_Decoder ? m_Decoder->FrameCount() : 0;
}

double VideoPlayer::FrameRate() const {
    const double rate = m_Decoder ? m_Decoder->FrameRate() : 0;
    return rate > 0 ? rate : DEFAULT_FRAME_RATE;
}

void VideoPlayer::SetFrame(std::int64_t frame) {
    ++m_Seeks;
    const auto count = static_cast<std::int64_t>(FrameCount());
    m_Clamped = count > 0;
    m_Frame = count > 0 ? std::clamp<std::int64_t>(frame, 0, count - 1) : std::max<std::int64_t>(frame, 0);
    m_Position = static_cast<double>(m_Frame);
    Ask(m_Frame);
}

void VideoPlayer::Play() {
    m_Playing = true;
    if (m_Decoder) {
        m_Decoder->SetPlaying(true);
    }
}

void VideoPlayer::Pause() {
    m_Playing = false;
    m_Position = static_cast<double>(m_Frame);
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
}

void VideoPlayer::OnDisable() {
    WorldDrawable::OnDisable();
    World::Get().RemoveFrameHook(m_PictureHook);
    m_PictureHook = 0;
}

void VideoPlayer::OnDestroy() {
    if (m_PictureHook) {
        World::Get().RemoveFrameHook(m_PictureHook);
        m_PictureHook = 0;
    }
    ReleaseTexture();
    m_Decoder.reset();
}

void VideoPlayer::Update() {
    if (!m_Decoder) {
        return;
    }
    m_Decoder->FlushErrors();
    const auto count = static_cast<std::int64_t>(FrameCount());
    if (count == 0) {
        return;
    }
    if (!m_Clamped) {
        // A seek asked for before the clip was indexed now knows its bounds.
        m_Clamped = true;
        const std::int64_t clamped = std::clamp<std::int64_t>(m_Frame, 0, count - 1);
        if (clamped != m_Frame) {
            m_Frame = clamped;
            m_Position = static_cast<double>(clamped);
            Ask(m_Frame);
        }
    }
    if (!m_Playing) {
        return;
    }
    m_Position += Time::DeltaTime() * FrameRate();
    auto next = static_cast<std::int64_t>(std::floor(m_Position));
    if (next >= count - 1) {
        next = count - 1;
        Pause();
    }
    if (next != m_Frame) {
        m_Frame = next;
        Ask(m_Frame);
    }
    if (!m_Playing) {
        m_Position = static_cast<double>(m_Frame);
    }
}

void VideoPlayer::TakePicture() {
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
        IRenderer* renderer = World::Get().Renderer();
        if (renderer) {
            if (m_Texture && (m_TextureOwner != renderer || m_PictureWidth != picture->width ||
                              m_PictureHeight != picture->height)) {
                ReleaseTexture();
            }
            if (!m_Texture) {
                m_Texture = renderer->CreateTexture(picture->width, picture->height, TextureUsage::Streaming);
                m_TextureOwner = m_Texture ? renderer : nullptr;
            }
            if (m_Texture) {
                renderer->UpdateTexture(m_Texture, picture->pixels.data(), picture->stride);
            }
        }
        m_PictureWidth = picture->width;
        m_PictureHeight = picture->height;
        m_Shown = picture->index;
    }
    m_Decoder->Recycle(std::move(*picture));
    RecordShown();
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
    const float width = 2 * (r - c).Magnitude();
    const float height = 2 * (u - c).Magnitude();
    Quad quad;
    quad.texture = m_Texture;
    quad.dest = {c.x - width / 2, c.y - height / 2, width, height};
    // World rotation is counter-clockwise; the screen's y points down, so it reads clockwise.
    quad.rotationDegrees = std::atan2(r.y - c.y, r.x - c.x) * 180.0f / std::numbers::pi_v<float>;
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
