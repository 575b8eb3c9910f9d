/*
 * Gives a test its own data folder on disk and a way to read a text file line by line.
 */
#pragma once
// Small fixtures shared by the service tests.
#include "engine/core/Application.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace ServiceTest {

// A fresh persistent data folder for one test, removed afterwards.
class TempDataFolder {
public:
    // Has to be made while a test is running, because the folder is named after the current test.
    // The process id keeps parallel runs of the same test apart.
    TempDataFolder() {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        m_Path =
            std::filesystem::temp_directory_path() / ("tovik-services-" + std::to_string(::getpid()) + "-" +
                                                      info->test_suite_name() + "-" + info->name());
        // An earlier process with the same id may have left files here.
        std::filesystem::remove_all(m_Path);
        std::filesystem::create_directories(m_Path);
        Engine::Application::SetPersistentDataPath(m_Path);
    }
    ~TempDataFolder() {
        // The error code form does not throw on a file system error, which in a destructor would
        // end the program.
        std::error_code ec;
        std::filesystem::remove_all(m_Path, ec);
    }
    const std::filesystem::path& Path() const { return m_Path; }

private:
    std::filesystem::path m_Path;
};

inline std::vector<std::string> ReadLines(const std::filesystem::path& file) {
    std::vector<std::string> lines;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

} // namespace ServiceTest
