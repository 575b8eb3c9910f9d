#include "data/Crypto.h"

#include <cassert>
#include <memory>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <stdexcept>

namespace Tovik {
namespace {

constexpr size_t GCM_NONCE = 12;
constexpr size_t GCM_TAG = 16;

struct Algorithms {
    EVP_MD* md5 = EVP_MD_fetch(nullptr, "MD5", nullptr);
    EVP_CIPHER* cbc = EVP_CIPHER_fetch(nullptr, "AES-256-CBC", nullptr);
    EVP_CIPHER* gcm = EVP_CIPHER_fetch(nullptr, "AES-256-GCM", nullptr);
    Algorithms() {
        if (!md5 || !cbc || !gcm) {
            throw std::runtime_error("OpenSSL: MD5, AES-256-CBC or AES-256-GCM is not available");
        }
    }
    ~Algorithms() {
        EVP_MD_free(md5);
        EVP_CIPHER_free(cbc);
        EVP_CIPHER_free(gcm);
    }
};

const Algorithms& Algo() {
    static const Algorithms algorithms;
    return algorithms;
}

struct Contexts {
    EVP_MD_CTX* md = EVP_MD_CTX_new();
    EVP_CIPHER_CTX* cipher = EVP_CIPHER_CTX_new();
    ~Contexts() {
        EVP_MD_CTX_free(md);
        EVP_CIPHER_CTX_free(cipher);
    }
};

Contexts& Ctx() {
    thread_local Contexts contexts;
    return contexts;
}

const unsigned char* Bytes(std::string_view s) {
    return reinterpret_cast<const unsigned char*>(s.data());
}
unsigned char* Bytes(std::string& s) {
    return reinterpret_cast<unsigned char*>(s.data());
}

void CheckKey(std::string_view key, std::string_view iv) {
    assert(key.size() == 32 && "AES-256 takes a 32-byte key");
    assert(iv.size() == 16 && "AES-CBC takes a 16-byte initialisation vector");
    (void)key;
    (void)iv;
}

constexpr char HEX[] = "0123456789abcdef";

} // namespace

void Crypto::Md5Hex(std::string_view data, char out[32]) {
    EVP_MD_CTX* ctx = Ctx().md;
    unsigned char digest[16];
    unsigned int length = 0;
    if (EVP_DigestInit_ex2(ctx, Algo().md5, nullptr) != 1 ||
        EVP_DigestUpdate(ctx, data.data(), data.size()) != 1 ||
        EVP_DigestFinal_ex(ctx, digest, &length) != 1) {
        throw std::runtime_error("OpenSSL: MD5 failed");
    }
    for (int i = 0; i < 16; ++i) {
        out[2 * i] = HEX[digest[i] >> 4];
        out[2 * i + 1] = HEX[digest[i] & 15];
    }
}

std::string Crypto::Md5Hex(std::string_view data) {
    std::string out(32, '\0');
    Md5Hex(data, out.data());
    return out;
}

std::string Crypto::Base64Encode(std::string_view bytes) {
    std::string out(4 * ((bytes.size() + 2) / 3), '\0');
    int written = EVP_EncodeBlock(Bytes(out), Bytes(bytes), static_cast<int>(bytes.size()));
    out.resize(static_cast<size_t>(written));
    return out;
}

std::optional<std::string> Crypto::Base64Decode(std::string_view text) {
    std::string clean;
    clean.reserve(text.size());
    for (char c : text) {
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n') {
            clean += c;
        }
    }
    if (clean.size() % 4 != 0) {
        return std::nullopt;
    }
    size_t padding = 0;
    for (size_t i = 0; i < clean.size(); ++i) {
        char c = clean[i];
        bool alphabet = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                        c == '+' || c == '/';
        if (c == '=') {
            // Only the last one or two characters may be padding.
            if (i + 2 < clean.size() || (i + 1 < clean.size() && clean[i + 1] != '=')) {
                return std::nullopt;
            }
            ++padding;
        } else if (!alphabet || padding > 0) {
            return std::nullopt;
        }
    }
    std::string out(clean.size() / 4 * 3, '\0');
    if (!clean.empty() && EVP_DecodeBlock(Bytes(out), Bytes(clean), static_cast<int>(clean.size())) < 0) {
        return std::nullopt;
    }
    out.resize(out.size() - padding);
    return out;
}

std::string Crypto::ToHex(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() * 2);
    for (unsigned char b : bytes) {
        out += HEX[b >> 4];
        out += HEX[b & 15];
    }
    return out;
}

std::optional<std::string> Crypto::FromHex(std::string_view hex) {
    auto nibble = [](char c) -> int {
        if (c >= '0' && c <= '9') {
            return c - '0';
        }
        if (c >= 'a' && c <= 'f') {
            return c - 'a' + 10;
        }
        if (c >= 'A' && c <= 'F') {
            return c - 'A' + 10;
        }
        return -1;
    };
    if (hex.size() % 2 != 0) {
        return std::nullopt;
    }
    std::string out;
    out.reserve(hex.size() / 2);
    for (size_t i = 0; i < hex.size(); i += 2) {
        int hi = nibble(hex[i]);
        int lo = nibble(hex[i + 1]);
        if (hi < 0 || lo < 0) {
            return std::nullopt;
        }
        out += static_cast<char>(hi << 4 | lo);
    }
    return out;
}

std::string Crypto::Pbkdf2HmacSha1(std::string_view passPhrase, std::string_view salt, int iterations,
                                   size_t length) {
    std::string out(length, '\0');
    if (PKCS5_PBKDF2_HMAC_SHA1(passPhrase.data(), static_cast<int>(passPhrase.size()), Bytes(salt),
                               static_cast<int>(salt.size()), iterations, static_cast<int>(length),
                               Bytes(out)) != 1) {
        throw std::runtime_error("OpenSSL: PBKDF2 failed");
    }
    return out;
}

std::string Crypto::AesCbcEncrypt(std::string_view key, std::string_view iv, std::string_view plain) {
    CheckKey(key, iv);
    EVP_CIPHER_CTX* ctx = Ctx().cipher;
    std::string out(plain.size() + 16, '\0');
    int n1 = 0;
    int n2 = 0;
    if (EVP_EncryptInit_ex2(ctx, Algo().cbc, Bytes(key), Bytes(iv), nullptr) != 1 ||
        EVP_EncryptUpdate(ctx, Bytes(out), &n1, Bytes(plain), static_cast<int>(plain.size())) != 1 ||
        EVP_EncryptFinal_ex(ctx, Bytes(out) + n1, &n2) != 1) {
        throw std::runtime_error("OpenSSL: AES-256-CBC encryption failed");
    }
    out.resize(static_cast<size_t>(n1 + n2));
    return out;
}

std::optional<std::string> Crypto::AesCbcDecrypt(std::string_view key, std::string_view iv,
                                                 std::string_view cipher) {
    CheckKey(key, iv);
    if (cipher.empty() || cipher.size() % 16 != 0) {
        return std::nullopt;
    }
    EVP_CIPHER_CTX* ctx = Ctx().cipher;
    std::string out(cipher.size() + 16, '\0');
    int n1 = 0;
    int n2 = 0;
    if (EVP_DecryptInit_ex2(ctx, Algo().cbc, Bytes(key), Bytes(iv), nullptr) != 1 ||
        EVP_DecryptUpdate(ctx, Bytes(out), &n1, Bytes(cipher), static_cast<int>(cipher.size())) != 1 ||
        EVP_DecryptFinal_ex(ctx, Bytes(out) + n1, &n2) != 1) {
        return std::nullopt;
    }
    out.resize(static_cast<size_t>(n1 + n2));
    return out;
}

std::string Crypto::AesGcmSeal(std::string_view key, std::string_view plain, std::string_view aad) {
    assert(key.size() == 32 && "AES-256 takes a 32-byte key");
    std::string out = RandomBytes(GCM_NONCE);
    out.resize(GCM_NONCE + plain.size() + GCM_TAG);
    EVP_CIPHER_CTX* ctx = Ctx().cipher;
    int n = 0;
    int tail = 0;
    if (EVP_EncryptInit_ex2(ctx, Algo().gcm, Bytes(key), Bytes(out), nullptr) != 1 ||
        (!aad.empty() &&
         EVP_EncryptUpdate(ctx, nullptr, &n, Bytes(aad), static_cast<int>(aad.size())) != 1) ||
        EVP_EncryptUpdate(ctx, Bytes(out) + GCM_NONCE, &n, Bytes(plain), static_cast<int>(plain.size())) !=
            1 ||
        EVP_EncryptFinal_ex(ctx, Bytes(out) + GCM_NONCE + n, &tail) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_GET_TAG, GCM_TAG, Bytes(out) + GCM_NONCE + plain.size()) != 1) {
        throw std::runtime_error("OpenSSL: AES-256-GCM encryption failed");
    }
    return out;
}

std::optional<std::string> Crypto::AesGcmOpen(std::string_view key, std::string_view sealed,
                                              std::string_view aad) {
    assert(key.size() == 32 && "AES-256 takes a 32-byte key");
    if (sealed.size() < GCM_NONCE + GCM_TAG) {
        return std::nullopt;
    }
    std::string_view nonce = sealed.substr(0, GCM_NONCE);
    std::string_view body = sealed.substr(GCM_NONCE, sealed.size() - GCM_NONCE - GCM_TAG);
    std::string tag(sealed.substr(sealed.size() - GCM_TAG));
    std::string out(body.size() + 16, '\0');
    EVP_CIPHER_CTX* ctx = Ctx().cipher;
    int n = 0;
    int tail = 0;
    if (EVP_DecryptInit_ex2(ctx, Algo().gcm, Bytes(key), Bytes(nonce), nullptr) != 1 ||
        (!aad.empty() &&
         EVP_DecryptUpdate(ctx, nullptr, &n, Bytes(aad), static_cast<int>(aad.size())) != 1) ||
        EVP_DecryptUpdate(ctx, Bytes(out), &n, Bytes(body), static_cast<int>(body.size())) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_TAG, GCM_TAG, tag.data()) != 1 ||
        EVP_DecryptFinal_ex(ctx, Bytes(out) + n, &tail) != 1) {
        return std::nullopt;
    }
    out.resize(static_cast<size_t>(n + tail));
    return out;
}

std::string Crypto::RandomBytes(size_t count) {
    std::string out(count, '\0');
    if (RAND_bytes(Bytes(out), static_cast<int>(count)) != 1) {
        throw std::runtime_error("OpenSSL: no random bytes");
    }
    return out;
}

} // namespace Tovik
