/*
 * Builds small archives with libzip, hands their bytes to ZipUtils and checks what lands on disk.
 * The entries include paths that climb out of the target, an absolute path and a symbolic link,
 * which must be left out while the ordinary entries beside them are still extracted. The fixture
 * gives each test a folder of its own: archives are made in "scratch" and extraction goes
 * elsewhere under the same root, so an escaped file can be looked for.
 */
#include "tools/ZipUtils.h"

#include "common/TestLog.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/stat.h>

using _TovikModules::ZipUtils;
namespace fs = std::filesystem;

namespace {

// One archive entry. A name ending in a slash makes a folder and its content is ignored; for a
// symlink the content is the path it points to.
struct Entry {
    std::string name;
    std::string content;
    bool symlink = false;
};

// Writes the entries to an archive on disk and returns the file's bytes.
std::vector<uint8_t> MakeZip(const fs::path& scratch, const std::vector<Entry>& entries) {
    fs::path file = scratch / "archive.zip";
    int error = 0;
    zip_t* archive = zip_open(file.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    EXPECT_NE(archive, nullptr);
    for (const Entry& e : entries) {
        if (!e.name.empty() && e.name.back() == '/') {
            zip_dir_add(archive, e.name.c_str(), ZIP_FL_ENC_UTF_8);
            continue;
        }
        // The last argument 0 leaves the buffer with the caller. libzip reads it as late as
        // zip_close, so the entries must stay alive and unchanged until then.
        zip_source_t* source = zip_source_buffer(archive, e.content.data(), e.content.size(), 0);
        zip_int64_t index =
            zip_file_add(archive, e.name.c_str(), source, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
        EXPECT_GE(index, 0) << e.name;
        if (e.symlink) {
            // For the Unix system id the upper 16 bits of the attributes hold the file mode, hence
            // the shift; without the link type in it the entry would be a plain file.
            zip_file_set_external_attributes(archive, static_cast<zip_uint64_t>(index), 0, ZIP_OPSYS_UNIX,
                                             static_cast<zip_uint32_t>(S_IFLNK | 0777) << 16);
        }
    }
    EXPECT_EQ(zip_close(archive), 0);
    // The archive is complete on disk only after zip_close, so the read has to come after it.
    std::ifstream in(file, std::ios::binary);
    return ZipUtils::ReadFully(in);
}

std::string Read(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class ZipUtilsTest : public testing::Test {
protected:
    void SetUp() override {
        // Process id and test name keep parallel runs apart, and the remove clears what a
        // broken-off run with the same name left.
        m_Root = fs::temp_directory_path() / ("tovik_zip_" + std::to_string(::getpid()) + "_" +
                                              testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_Root);
        fs::create_directories(m_Root / "scratch");
    }
    void TearDown() override { fs::remove_all(m_Root); }
    fs::path m_Root;
};

} // namespace

TEST_F(ZipUtilsTest, ExtractsFilesAndFoldersInsideTheTargetOnly) {
    TestSupport::LogCapture log;
    const std::string big(40000, 'z');
    // With out/t as the target, both climbing names would end up in out: "a/../../escape2.txt"
    // goes into a, back to t and up once more. Extraction still returns true, so a skipped entry
    // is no failure.
    auto bytes = MakeZip(m_Root / "scratch", {{"docs/", ""},
                                              {"docs/readme.txt", "hello"},
                                              {"deep/er/big.bin", big},
                                              {"empty.txt", ""},
                                              {"../escape.txt", "x"},
                                              {"a/../../escape2.txt", "x"},
                                              {"/abs.txt", "x"},
                                              {"link", "/etc/passwd", true}});
    fs::path target = m_Root / "out" / "t";
    ASSERT_TRUE(ZipUtils::ExtractZipFile(bytes, target, 1000));
    EXPECT_TRUE(fs::is_directory(target / "docs"));
    EXPECT_EQ(Read(target / "docs/readme.txt"), "hello");
    EXPECT_EQ(Read(target / "deep/er/big.bin"), big);
    // Read gives an empty string for a missing file too, so the empty file is checked by its
    // existence.
    EXPECT_TRUE(fs::exists(target / "empty.txt"));
    EXPECT_FALSE(fs::exists(m_Root / "out" / "escape.txt"));
    EXPECT_FALSE(fs::exists(m_Root / "out" / "escape2.txt"));
    EXPECT_FALSE(fs::exists(target / "abs.txt"));
    // symlink_status looks at the link itself, where a plain exists would follow it.
    EXPECT_FALSE(fs::exists(fs::symlink_status(target / "link")));
    EXPECT_EQ(log.Count("ZipUtils: skipped a symbolic link: link"), 1);
}

TEST_F(ZipUtilsTest, BytesThatAreNoArchiveFailWithoutCallingTheAction) {
    TestSupport::LogCapture log;
    // The bytes begin like a zip entry but stop after seven, with no central directory to open.
    std::vector<uint8_t> garbage{'P', 'K', 3, 4, 1, 2, 3};
    bool called = false;
    EXPECT_FALSE(ZipUtils::GetZipFileFromByteArray(garbage, [&](zip_t*) { called = true; }));
    EXPECT_FALSE(called);
    EXPECT_FALSE(ZipUtils::ExtractZipFile(garbage, m_Root / "none", 64));

    auto bytes = MakeZip(m_Root / "scratch", {{"one.txt", "1", false}, {"two.txt", "2", false}});
    // Starts at -1, so an action that is never called cannot pass for an archive with a count.
    zip_int64_t entries = -1;
    EXPECT_TRUE(
        ZipUtils::GetZipFileFromByteArray(bytes, [&](zip_t* z) { entries = zip_get_num_entries(z, 0); }));
    EXPECT_EQ(entries, 2);
}

TEST(ZipUtils, ReadFullyReadsPastOneChunk) {
    std::string text(16384 * 2 + 5, 'q');
    std::istringstream in(text);
    EXPECT_EQ(ZipUtils::ReadFully(in).size(), text.size());
}
