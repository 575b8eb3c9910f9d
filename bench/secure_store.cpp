// Secure-store reads and writes against the bare OpenSSL work they need, and the latency of
// one durable settings save.
#include "RatioReporter.h"

#include "data/SecurityLocalPrefs.h"
#include "engine/store/PlayerPrefs.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <openssl/evp.h>
#include <string>

namespace {

// 200 bytes fix the sizes below: with 32 hex digits of digest the plain text is 232 bytes, which
// has to fit the 256 of the plain buffer. A longer value needs larger buffers in the floor.
const std::string VALUE(200, 'v');
const std::string KEY = "PlayerData";
constexpr char HEX[] = "0123456789abcdef";

// The floor: MD5 of the key name, MD5 of the value, AES-256-CBC of value and digest, Base64,
// on algorithms and contexts made once.
void BM_FloorCrypto(benchmark::State& state) {
    // Fetched once here so that the loop pays for hashing and encrypting, not for looking the
    // algorithms up by name.
    EVP_MD* md5 = EVP_MD_fetch(nullptr, "MD5", nullptr);
    EVP_CIPHER* aes = EVP_CIPHER_fetch(nullptr, "AES-256-CBC", nullptr);
    EVP_MD_CTX* md = EVP_MD_CTX_new();
    EVP_CIPHER_CTX* cipher = EVP_CIPHER_CTX_new();
    unsigned char key[32] = {1};
    unsigned char iv[16] = {2};
    const std::string salt = "Ko8gkc8I0RRjPTVFszJRFA==";
    unsigned char digest[16];
    unsigned int digestLength = 0;
    unsigned char plain[256];
    unsigned char encrypted[272];
    unsigned char base64[368];
    for (auto _ : state) {
        // Joined inside the loop, so the floor also pays for building the string it hashes.
        std::string name = KEY + salt;
        EVP_DigestInit_ex2(md, md5, nullptr);
        EVP_DigestUpdate(md, name.data(), name.size());
        EVP_DigestFinal_ex(md, digest, &digestLength);
        // The second digest overwrites this one, so it is marked as used first and the name's hash
        // stays in the measured work.
        benchmark::DoNotOptimize(digest);
        EVP_DigestInit_ex2(md, md5, nullptr);
        EVP_DigestUpdate(md, VALUE.data(), VALUE.size());
        EVP_DigestFinal_ex(md, digest, &digestLength);
        std::memcpy(plain, VALUE.data(), VALUE.size());
        // Each digest byte becomes two hex digits, high half first: 0xa7 is written as a, then 7,
        // right behind the value.
        for (int i = 0; i < 16; ++i) {
            plain[VALUE.size() + 2 * i] = static_cast<unsigned char>(HEX[digest[i] >> 4]);
            plain[VALUE.size() + 2 * i + 1] = static_cast<unsigned char>(HEX[digest[i] & 15]);
        }
        int n1 = 0;
        int n2 = 0;
        // Final ended the previous pass's message, so the context is set up again with key and IV
        // each time.
        EVP_EncryptInit_ex2(cipher, aes, key, iv, nullptr);
        // Of the 232 bytes, Update writes 14 full blocks (224) and Final pads the last 8 to a
        // block of 16. The 240 bytes become 320 Base64 characters, plus a closing NUL that b does
        // not count.
        EVP_EncryptUpdate(cipher, encrypted, &n1, plain, static_cast<int>(VALUE.size() + 32));
        EVP_EncryptFinal_ex(cipher, encrypted + n1, &n2);
        int b = EVP_EncodeBlock(base64, encrypted, n1 + n2);
        std::string stored(reinterpret_cast<char*>(base64), static_cast<size_t>(b));
        benchmark::DoNotOptimize(stored);
    }
    EVP_MD_CTX_free(md);
    EVP_CIPHER_CTX_free(cipher);
    EVP_MD_free(md5);
    EVP_CIPHER_free(aes);
}
BENCHMARK(BM_FloorCrypto);

void BM_SecureSet(benchmark::State& state) {
    for (auto _ : state) {
        SecurityLocalPrefs::SetSecurityValue(KEY, VALUE);
    }
}
BENCHMARK(BM_SecureSet);

void BM_SecureGet(benchmark::State& state) {
    // Stored before the timed loop, so the reads have a value to find.
    SecurityLocalPrefs::SetSecurityValue(KEY, VALUE);
    for (auto _ : state) {
        benchmark::DoNotOptimize(SecurityLocalPrefs::GetSecurityValue(KEY));
    }
}
BENCHMARK(BM_SecureGet);

void BM_SettingsSave(benchmark::State& state) {
    const int changed = static_cast<int>(state.range(0));
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // A new number each pass makes every key's value differ from the one the pass before set.
        ++round;
        for (int k = 0; k < changed; ++k) {
            Engine::PlayerPrefs::SetInt("bench.key" + std::to_string(k), round);
        }
        state.ResumeTiming();
        if (!Engine::PlayerPrefs::Save()) {
            // SkipWithError only marks the run as failed; the break is what leaves the loop.
            state.SkipWithError("save failed");
            break;
        }
    }
}
BENCHMARK(BM_SettingsSave)->Arg(1)->Arg(100)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // Checked before the folder is made, so a mistyped flag leaves nothing on disk.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    std::string folder = (std::filesystem::temp_directory_path() / "tovik-bench-XXXXXX").string();
    // mkdtemp replaces the six X in place, so folder holds the real path from here on.
    if (!mkdtemp(folder.data())) {
        std::fprintf(stderr, "cannot create a temporary folder\n");
        return 1;
    }
    // Opened before the benchmarks run, so their writes go to a throwaway database; it is closed
    // again before the folder is deleted.
    Engine::PlayerPrefs::Open(std::filesystem::path(folder) / "settings.db");
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    Engine::PlayerPrefs::Close();
    std::filesystem::remove_all(folder);

    reporter.PrintRatio("SecureSet/Floor", "BM_SecureSet", "BM_FloorCrypto");
    reporter.PrintRatio("SecureGet/Floor", "BM_SecureGet", "BM_FloorCrypto");
    return 0;
}
