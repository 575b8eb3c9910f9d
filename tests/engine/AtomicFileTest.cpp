/*
 * Runs Engine::WriteFileAtomically on real paths and checks both its answer and what is left on
 * disk. One test goes through targets that may or may not be replaced; the other lowers the
 * process's file size limit so that a write fails part way. Both end by counting folder entries,
 * which would show a leftover temporary file.
 */
#include "engine/core/AtomicFile.h"

#include "common/TempDir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <sys/resource.h>

namespace fs = std::filesystem;
using TestSupport::ReadFile;
using TestSupport::WriteFile;

namespace {

size_t Entries(const fs::path& folder) {
    return static_cast<size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

TEST(AtomicFile, ReplacesARegularFileAndRefusesAnythingElse) {
    TestSupport::TempDir dir;
    WriteFile(dir / "old.png", "old");
    fs::create_directories(dir / "folder" / "inside");
    struct Case {
        fs::path target;
        bool written;
    };
    const Case cases[] = {
        {dir / "new.png", true},
        {dir / "old.png", true},
        {dir / "folder", false},
        {"/dev/full", false},
        {"/dev/null", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target.string());
        std::string error;
        EXPECT_EQ(Engine::WriteFileAtomically(c.target, "fresh bytes", error), c.written) << error;
        if (c.written) {
            EXPECT_EQ(ReadFile(c.target), "fresh bytes");
        } else {
            EXPECT_EQ(error, c.target.string() + " exists and is not a regular file: it is left as it is");
        }
    }
    EXPECT_TRUE(fs::is_directory(dir / "folder" / "inside"));
    EXPECT_TRUE(fs::is_character_file("/dev/full"));
    // new.png, old.png and folder make three; inside lies one level down, where the iterator does
    // not go.
    EXPECT_EQ(Entries(dir.Path()), 3u) << "no temporary file left";
}

// The file size limit stands in for a full disk: writes past it fail as they would with ENOSPC,
// part way through, after the first bytes went out.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &m_Saved);
        // By default SIGXFSZ ends the process; ignored, it lets the write past the limit return an
        // error.
        m_Handler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_Saved;
        // Only the soft limit drops: a process without privileges may raise it again up to the
        // hard limit, as the destructor does.
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &m_Saved);
        std::signal(SIGXFSZ, m_Handler);
    }

private:
    rlimit m_Saved{};
    void (*m_Handler)(int) = nullptr;
};

TEST(AtomicFile, AWriteCutShortFailsAndKeepsTheOldFileWhole) {
    TestSupport::TempDir dir;
    const fs::path file = dir / "shot.png";
    WriteFile(file, "the old picture");
    std::string error;
    bool small = false;
    bool large = true;
    {
        FileSizeLimit limit(20480);
        // 20480 bytes end exactly at the limit and still fit; the 74672 below run 54192 past it.
        small = Engine::WriteFileAtomically(dir / "small.png", std::string(20480, 's'), error);
        large = Engine::WriteFileAtomically(file, std::string(74672, 'x'), error);
    }
    EXPECT_TRUE(small) << "a file that fits is written";
    EXPECT_FALSE(large);
    EXPECT_NE(error.find("cannot write " + file.string() + ".tmp-"), std::string::npos) << error;
    EXPECT_EQ(ReadFile(file), "the old picture");
    EXPECT_EQ(Entries(dir.Path()), 2u) << "no temporary file left";
}

} // namespace
