#pragma once
// The OpenSSL work of the stores: MD5, Base64, PBKDF2-HMAC-SHA1, AES-256-CBC and AES-256-GCM.
// Byte strings travel as std::string. Algorithms are fetched once and the digest and cipher
// contexts are made once per thread and reused, so a call costs the work alone.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Tovik {

class Crypto {
public:
    // 32 lowercase hexadecimal characters.
    static std::string Md5Hex(std::string_view data);
    static void Md5Hex(std::string_view data, char out[32]);

    static std::string Base64Encode(std::string_view bytes);
    // Strict: padded, the standard alphabet, white space ignored; nullopt for anything else.
    static std::optional<std::string> Base64Decode(std::string_view text);

    static std::string ToHex(std::string_view bytes);
    static std::optional<std::string> FromHex(std::string_view hex);

    static std::string Pbkdf2HmacSha1(std::string_view passPhrase, std::string_view salt, int iterations,
                                      size_t length);

    // AES-256-CBC with PKCS#7 padding. Decrypt answers nullopt when the text does not decipher.
    static std::string AesCbcEncrypt(std::string_view key, std::string_view iv, std::string_view plain);
    static std::optional<std::string> AesCbcDecrypt(std::string_view key, std::string_view iv,
                                                    std::string_view cipher);

    // AES-256-GCM: nonce (12 bytes) | cipher text | tag (16 bytes), a fresh nonce per call.
    static std::string AesGcmSeal(std::string_view key, std::string_view plain, std::string_view aad = {});
    static std::optional<std::string> AesGcmOpen(std::string_view key, std::string_view sealed,
                                                 std::string_view aad = {});

    // From the system's cryptographic generator (never the seedable game generator).
    static std::string RandomBytes(size_t count);

    // Starts OpenSSL, so that its exit-time clean-up is registered before anything the caller
    // registers after (an exit handler that joins a worker using it). Cheap: the algorithms are
    // fetched by the first call that needs them, on whichever thread.
    static void Start();
};

} // namespace Tovik
