// The poster cache: an entry gives back the decoder's first picture byte for byte and the clip's
// index, and an entry that no longer belongs to its clip, or is damaged, gives nothing.
#include "ClipFixture.h"

#include "engine/core/Application.h"
#include "engine/video/PosterCache.h"
#include "engine/video/ProxyMatch.h"
#include "engine/video/VideoDecoder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>

namespace fs = std::filesystem;
using Engine::Poster;
using Engine::PosterCache;

namespace {

constexpr auto WAIT = std::chrono::seconds(10);

// Each test gets its own temporary folder, holding both the data path the cache writes under and a
// private copy of the clip. The tests rewrite, touch and delete that copy, which they could not do
// to the clip the fixture hands out.
class PosterCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The data path is static state of the application, so the old value is kept here and put
        // back in TearDown; otherwise later tests would be left with a folder that is gone.
        m_Saved = Engine::Application::PersistentDataPath();
        Engine::Application::SetPersistentDataPath(m_Data / "data");
        m_Clip = (m_Data / "clip.mkv").string();
        // 162 by 98 halves to chroma planes of 81 by 49, so both chroma sides are odd numbers.
        fs::copy_file(TestSupport::Clip("poster.mkv", 12, "mjpeg", 30, 162, 98), m_Clip);
    }
    void TearDown() override { Engine::Application::SetPersistentDataPath(m_Saved); }

    // Frame 0 and the index as the decoder gives them.
    Poster Decoded() {
        // The decoder is held in a member so that it outlives this call and a test can choose when
        // to let go of it. The index is read only after it has settled, since its frame count is
        // zero before that.
        m_Decoder = std::make_unique<Engine::VideoDecoder>(m_Clip);
        EXPECT_TRUE(m_Decoder->WaitUntilSettled(WAIT));
        m_Decoder->Request(0);
        std::optional<Engine::VideoFrame> picture = m_Decoder->WaitForFrame(0, WAIT);
        EXPECT_TRUE(picture && !picture->failed);
        Poster poster;
        poster.picture = *picture;
        poster.frameCount = m_Decoder->FrameCount();
        poster.frameRate = m_Decoder->FrameRate();
        poster.frameTimes = m_Decoder->FrameTimes();
        poster.facts = m_Decoder->Facts();
        poster.hasSound = false;
        return poster;
    }

    TestSupport::TempDir m_Data;
    fs::path m_Saved;
    std::string m_Clip;
    std::unique_ptr<Engine::VideoDecoder> m_Decoder;
};

TEST_F(PosterCacheTest, AnEntryGivesBackTheDecodersFirstPictureAndIndexExactly) {
    // The data path is fresh, so the cache must start out empty; this makes the same question
    // after Store a real check.
    EXPECT_FALSE(PosterCache::AnyKept());
    EXPECT_FALSE(PosterCache::Load(m_Clip));
    const Poster decoded = Decoded();
    ASSERT_EQ(decoded.frameTimes.size(), decoded.frameCount) << "the index the cache keeps is one time a frame";
    std::string error;
    ASSERT_TRUE(PosterCache::Store(m_Clip, PosterCache::Identity(m_Clip), decoded, error)) << error;
    EXPECT_TRUE(PosterCache::AnyKept());

    const std::optional<Poster> kept = PosterCache::Load(m_Clip);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->frameCount, decoded.frameCount);
    // Compared with plain equality rather than a tolerance: the rate has to come back from the
    // entry as exactly the same number.
    EXPECT_EQ(kept->frameRate, decoded.frameRate);
    EXPECT_EQ(kept->frameTimes, decoded.frameTimes);
    EXPECT_EQ(kept->facts.rotation, decoded.facts.rotation);
    EXPECT_EQ(kept->facts.sampleAspect, decoded.facts.sampleAspect);
    EXPECT_EQ(kept->facts.timeBase, decoded.facts.timeBase);
    const Engine::VideoFrame& a = decoded.picture;
    const Engine::VideoFrame& b = kept->picture;
    ASSERT_EQ(b.index, 0);
    ASSERT_EQ(b.width, a.width);
    ASSERT_EQ(b.height, a.height);
    // An odd size: the half-size planes round up.
    const int rows[3] = {a.height, (a.height + 1) / 2, (a.height + 1) / 2};
    const int widths[3] = {a.width, (a.width + 1) / 2, (a.width + 1) / 2};
    // Rows are compared one at a time, each picture stepping by its own pitch, because the two may
    // pad their rows differently. Only the visible width counts; the padding bytes are not part of
    // the promise.
    for (int plane = 0; plane < 3; ++plane) {
        for (int row = 0; row < rows[plane]; ++row) {
            ASSERT_EQ(0, std::memcmp(a.planes[plane] + row * a.pitches[plane], b.planes[plane] + row * b.pitches[plane],
                                     static_cast<std::size_t>(widths[plane])))
                << "plane " << plane << " row " << row;
        }
    }
    EXPECT_EQ(TestSupport::BlocksOf(b), 0);
    // The player names the proxy it will not match without the module as the match does.
    EXPECT_EQ(fs::path(m_Clip).replace_extension(".proxy.mkv").string(), Engine::ProxyMatch::PathFor(m_Clip));
}

TEST_F(PosterCacheTest, AnEntryThatNoLongerBelongsToItsClipOrIsDamagedGivesNothing) {
    const Poster decoded = Decoded();
    // The clip is rewritten and removed below, so the decoder lets go of it first. The picture in
    // `decoded` is still stored again for every case, so it must stay valid without its decoder.
    m_Decoder.reset();
    std::string error;
    ASSERT_TRUE(PosterCache::Store(m_Clip, PosterCache::Identity(m_Clip), decoded, error)) << error;
    const fs::path entry = PosterCache::EntryFor(m_Clip);
    const std::string clip = TestSupport::ReadFile(m_Clip);
    struct Case {
        const char* what;
        std::function<void(const std::string& good)> change;
    };
    // Each change receives the bytes of a good entry and either spoils the entry or leaves it
    // alone and alters the clip. The two sorts test different things: damage inside the entry, and
    // an intact entry whose clip has moved on. Touching the clip shifts only its time by five
    // seconds, and even that must make the entry stale.
    const Case cases[] = {
        {"a byte of the picture flipped", [&](std::string b) { b[b.size() / 2] ^= 1; TestSupport::WriteFile(entry, b); }},
        {"the checksum flipped", [&](std::string b) { b.back() ^= 1; TestSupport::WriteFile(entry, b); }},
        {"cut short", [&](const std::string& b) { TestSupport::WriteFile(entry, b.substr(0, b.size() - 100)); }},
        {"cut to its header", [&](const std::string& b) { TestSupport::WriteFile(entry, b.substr(0, 10)); }},
        {"empty", [&](const std::string&) { TestSupport::WriteFile(entry, ""); }},
        {"a folder in its place", [&](const std::string&) { fs::remove(entry); fs::create_directory(entry); }},
        {"the clip rewritten, same size",
         [&](const std::string&) {
             std::string c = clip;
             c[c.size() - 10] ^= 1;
             TestSupport::WriteFile(m_Clip, c);
         }},
        {"the clip touched",
         [&](const std::string&) { fs::last_write_time(m_Clip, fs::last_write_time(m_Clip) + std::chrono::seconds(5)); }},
        {"the clip grown", [&](const std::string&) { TestSupport::WriteFile(m_Clip, clip + "more"); }},
        {"the clip gone", [&](const std::string&) { fs::remove(m_Clip); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The previous case may have left a folder where the entry goes, or a changed or missing
        // clip. remove_all copes with a file, a folder or nothing, and the clip is written back
        // before its identity is taken afresh.
        fs::remove_all(entry);
        TestSupport::WriteFile(m_Clip, clip);
        ASSERT_TRUE(PosterCache::Store(m_Clip, PosterCache::Identity(m_Clip), decoded, error)) << error;
        // Proves the entry was good just before the change, so the failed load below can only come
        // from the change.
        ASSERT_TRUE(PosterCache::Load(m_Clip)) << "the entry as written";
        c.change(TestSupport::ReadFile(entry));
        EXPECT_FALSE(PosterCache::Load(m_Clip));
    }
    fs::remove_all(entry);
    EXPECT_FALSE(PosterCache::Store(m_Clip, "", decoded, error)) << "no identity: nothing kept";
}

} // namespace
