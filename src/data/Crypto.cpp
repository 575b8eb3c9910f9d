/*
 * Wraps OpenSSL for digests, key derivation, AES-256 in CBC and GCM mode and random bytes, with
 * hand-written hex and Base64 decoding beside it. Algorithms are fetched once for the process and
 * shared, while the digest and cipher contexts belong to one thread and are set up afresh by each
 * operation's init call. Failures split in two: an OpenSSL call that should work throws
 * std::runtime_error, while input that cannot be decoded or decrypted comes back as nullopt.
 * Sealed GCM text carries its own nonce and tag; CBC callers supply and keep the initialisation
 * vector themselves.
 */
#include "data/Crypto.h"

#include <array>
#include <cassert>
#include <memory>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/kdf.h>
#include <openssl/rand.h>
#include <pthread.h>
#include <stdexcept>

namespace Tovik {
namespace {

constexpr size_t GCM_NONCE = 12;
constexpr size_t GCM_TAG = 16;

// Every algorithm used here is fetched once, by the first call of any thread, while the others
// wait: OpenSSL fills its provider's tables on a first fetch, and that races with a fetch on
// another thread.
struct Algorithms {
    // These initialisers run before the constructor's body, which is why the body can test their
    // results straight away.
    EVP_MD* md5 = EVP_MD_fetch(nullptr, "MD5", nullptr);
    EVP_CIPHER* cbc = EVP_CIPHER_fetch(nullptr, "AES-256-CBC", nullptr);
    EVP_CIPHER* gcm = EVP_CIPHER_fetch(nullptr, "AES-256-GCM", nullptr);
    Algorithms() {
        if (!md5 || !cbc || !gcm) {
            throw std::runtime_error("OpenSSL: MD5, AES-256-CBC or AES-256-GCM is not available");
        }
        // What PBKDF2 and the random generator fetch for themselves.
        EVP_MD* sha1 = EVP_MD_fetch(nullptr, "SHA1", nullptr);
        // These objects are fetched only to get the provider's tables filled and are released a
        // few lines below; the free functions accept null, so a partly failed fetch needs no
        // separate path.
        EVP_KDF* pbkdf2 = EVP_KDF_fetch(nullptr, "PBKDF2", nullptr);
        EVP_MAC* hmac = EVP_MAC_fetch(nullptr, "HMAC", nullptr);
        // Drawing one byte makes the random generator set itself up now, inside the one guarded
        // first call.
        unsigned char probe = 0;
        const bool fetched = sha1 && pbkdf2 && hmac && RAND_bytes(&probe, 1) == 1;
        EVP_MD_free(sha1);
        EVP_KDF_free(pbkdf2);
        EVP_MAC_free(hmac);
        if (!fetched) {
            // The destructor does not run for an object whose constructor throws, so the members
            // are released by hand.
            EVP_MD_free(md5);
            EVP_CIPHER_free(cbc);
            EVP_CIPHER_free(gcm);
            throw std::runtime_error("OpenSSL: SHA-1, HMAC, PBKDF2 or the random generator is not available");
        }
    }
    ~Algorithms() {
        EVP_MD_free(md5);
        EVP_CIPHER_free(cbc);
        EVP_CIPHER_free(gcm);
    }
};

const Algorithms& Algo() {
    // The language lets one thread initialise a function's static while others wait. If the
    // constructor throws, the static stays uninitialised and the next call tries again.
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

// Freed by a thread-specific key rather than a thread_local destructor: registering one of those
// takes the dynamic loader's lock, which a module loading on another thread holds for tens of ms.
pthread_key_t ContextsKey() {
    // One key serves the whole process; at a thread's exit its function is called with that
    // thread's own non-null pointer.
    static const pthread_key_t key = [] {
        pthread_key_t made{};
        if (pthread_key_create(&made, [](void* contexts) { delete static_cast<Contexts*>(contexts); }) != 0) {
            throw std::runtime_error("OpenSSL: no thread-specific key for its contexts");
        }
        return made;
    }();
    return key;
}

Contexts& Ctx() {
    // A plain pointer has no destructor to register, so this only caches the lookup. Ownership
    // lies with the thread-specific key.
    thread_local Contexts* contexts = nullptr;
    if (!contexts) {
        // The unique_ptr frees the contexts if storing them throws; it lets go only once the key
        // holds the pointer, so there is exactly one owner at each point.
        auto made = std::make_unique<Contexts>();
        if (pthread_setspecific(ContextsKey(), made.get()) != 0) {
            throw std::runtime_error("OpenSSL: cannot keep a thread's contexts");
        }
        contexts = made.release();
    }
    return *contexts;
}

const unsigned char* Bytes(std::string_view s) {
    return reinterpret_cast<const unsigned char*>(s.data());
}
unsigned char* Bytes(std::string& s) {
    return reinterpret_cast<unsigned char*>(s.data());
}

// The lengths are a duty of the caller: OpenSSL gets bare pointers and reads 32 and 16 bytes
// whatever the views' sizes. The asserts disappear under NDEBUG, and the casts then keep the
// parameters from being reported as unused.
void CheckKey(std::string_view key, std::string_view iv) {
    assert(key.size() == 32 && "AES-256 takes a 32-byte key");
    assert(iv.size() == 16 && "AES-CBC takes a 16-byte initialisation vector");
    (void)key;
    (void)iv;
}

constexpr char HEX[] = "0123456789abcdef";

} // namespace

void Crypto::Start() {
    // No option given returns at once, registering nothing: the error strings (loaded with the
    // configuration anyway) take it through its start.
    if (OPENSSL_init_crypto(OPENSSL_INIT_LOAD_CRYPTO_STRINGS, nullptr) != 1) {
        throw std::runtime_error("OpenSSL: does not start");
    }
}

// Writes exactly 32 lower-case characters and no terminating zero, so the caller must not treat
// the buffer as a C string.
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
        // High half first: the byte 0xa7 becomes 'a' and then '7'.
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
    // Four characters for each three bytes begun: 3 bytes take 4 characters, 4 bytes take 8.
    // EVP_EncodeBlock also writes a closing zero, which lands on the string's own terminator.
    std::string out(4 * ((bytes.size() + 2) / 3), '\0');
    int written = EVP_EncodeBlock(Bytes(out), Bytes(bytes), static_cast<int>(bytes.size()));
    out.resize(static_cast<size_t>(written));
    return out;
}

// A fast pass handles text whose length is a multiple of four; if it meets something it does not
// expect, its partial output is dropped and the slower loop starts again from the first character.
// Only that loop returns nullopt, so it alone defines what is accepted.
std::optional<std::string> Crypto::Base64Decode(std::string_view text) {
    // 0-63 for the alphabet, 64 for padding, 65 for white space, 66 for anything else.
    static constexpr auto TABLE = [] {
        std::array<uint8_t, 256> t{};
        t.fill(66);
        constexpr std::string_view alphabet =
            "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        for (size_t i = 0; i < alphabet.size(); ++i) {
            t[static_cast<unsigned char>(alphabet[i])] = static_cast<uint8_t>(i);
        }
        t['='] = 64;
        for (unsigned char c : {' ', '\t', '\r', '\n'}) {
            t[c] = 65;
        }
        return t;
    }();
    // The common case, no white space: whole groups decoded straight into the buffer.
    const size_t size = text.size();
    if (size % 4 == 0) {
        std::string out(size / 4 * 3, '\0');
        char* o = out.data();
        const auto* in = reinterpret_cast<const unsigned char*>(text.data());
        bool clean = true;
        // Stops before the last group, the only one where padding is allowed.
        for (size_t i = 0; i + 4 < size; i += 4) {
            uint32_t a = TABLE[in[i]], b = TABLE[in[i + 1]], c = TABLE[in[i + 2]], d = TABLE[in[i + 3]];
            // Alphabet values fit in six bits and the special marks 64 to 66 all set the seventh,
            // so a single test of the combined value covers four characters.
            if ((a | b | c | d) > 63) {
                clean = false;
                break;
            }
            // Four six-bit values make three bytes: "TWFu" is 19, 22, 5, 46, which join to
            // 0x4d616e, the text "Man".
            uint32_t group = a << 18 | b << 12 | c << 6 | d;
            *o++ = static_cast<char>(group >> 16);
            *o++ = static_cast<char>(group >> 8 & 0xff);
            *o++ = static_cast<char>(group & 0xff);
        }
        if (clean && size > 0) {
            uint32_t a = TABLE[in[size - 4]], b = TABLE[in[size - 3]], c = TABLE[in[size - 2]],
                     d = TABLE[in[size - 1]];
            // Padding may fill the last place or the last two, so "TQ=A" fails here because a
            // character follows the padding.
            if (a > 63 || b > 63 || c > 64 || d > 64 || (c == 64 && d != 64)) {
                clean = false;
            } else {
                // The mask turns the padding mark 64 into zero bits. "TWE=" then yields two bytes
                // and "TQ==" one.
                uint32_t group = a << 18 | b << 12 | (c & 63) << 6 | (d & 63);
                *o++ = static_cast<char>(group >> 16);
                if (c != 64) {
                    *o++ = static_cast<char>(group >> 8 & 0xff);
                }
                if (d != 64) {
                    *o++ = static_cast<char>(group & 0xff);
                }
                out.resize(static_cast<size_t>(o - out.data()));
                return out;
            }
        }
        // Reached only with empty text, as a non-empty clean one has already returned; empty
        // decodes to empty, not to nullopt.
        if (clean) {
            return std::string();
        }
        // Padding or white space inside: the careful reader below decides.
    }
    std::string out;
    out.reserve(text.size() / 4 * 3);
    uint32_t group = 0;
    int count = 0;
    int padding = 0;
    for (unsigned char c : text) {
        uint8_t v = TABLE[c];
        if (v == 65) {
            continue;
        }
        // Once padding has begun, only more padding or white space is tolerated.
        if (v == 66 || (padding > 0 && v != 64)) {
            return std::nullopt;
        }
        if (v == 64) {
            // Padding only completes the last group, after two or three characters of it.
            if (count < 2 + padding) {
                return std::nullopt;
            }
            ++padding;
            v = 0;
        }
        group = group << 6 | v;
        if (++count == 4) {
            out += static_cast<char>(group >> 16);
            if (padding < 2) {
                out += static_cast<char>(group >> 8 & 0xff);
            }
            if (padding < 1) {
                out += static_cast<char>(group & 0xff);
            }
            count = 0;
            group = 0;
            if (padding > 0) {
                padding = 3; // nothing but white space may follow
            }
        }
    }
    // A group left open is an error, so unpadded text such as "TQ" is refused rather than
    // completed.
    if (count != 0) {
        return std::nullopt;
    }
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

// Takes digits of either case. An odd length or a foreign character refuses the whole text, and
// empty input gives an empty string.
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

// Algo() is called for its side effect: OpenSSL looks up SHA-1, HMAC and PBKDF2 by itself here,
// and that must come after the guarded first fetch. The same pass phrase, salt, iteration count
// and length give the same bytes again.
std::string Crypto::Pbkdf2HmacSha1(std::string_view passPhrase, std::string_view salt, int iterations,
                                   size_t length) {
    (void)Algo();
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
    // Padding adds 1 to 16 bytes, so one spare block is enough: 5 bytes encrypt to 16, and 16
    // bytes to 32. The final call writes behind the n1 bytes already out, and the sum is the true
    // length.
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
    // Padded output is at least one block and always whole blocks, so other sizes cannot have come
    // from AesCbcEncrypt.
    if (cipher.empty() || cipher.size() % 16 != 0) {
        return std::nullopt;
    }
    EVP_CIPHER_CTX* ctx = Ctx().cipher;
    // OpenSSL asks for up to a block of room beyond the input while decrypting; the resize below
    // cuts it and the padding off.
    std::string out(cipher.size() + 16, '\0');
    int n1 = 0;
    int n2 = 0;
    // The final call fails when the padding does not fit, the usual sign of a wrong key or damaged
    // text. CBC has no tag, so a returned value shows only that the padding fitted.
    if (EVP_DecryptInit_ex2(ctx, Algo().cbc, Bytes(key), Bytes(iv), nullptr) != 1 ||
        EVP_DecryptUpdate(ctx, Bytes(out), &n1, Bytes(cipher), static_cast<int>(cipher.size())) != 1 ||
        EVP_DecryptFinal_ex(ctx, Bytes(out) + n1, &n2) != 1) {
        return std::nullopt;
    }
    out.resize(static_cast<size_t>(n1 + n2));
    return out;
}

// The result is nonce, encrypted text, tag, in that order: 5 bytes of plain text give 12 + 5 + 16
// = 33. AesGcmOpen cuts it by the same constants, so a change of layout must be made in both and
// makes stored data unreadable.
std::string Crypto::AesGcmSeal(std::string_view key, std::string_view plain, std::string_view aad) {
    assert(key.size() == 32 && "AES-256 takes a 32-byte key");
    // A fresh nonce for each call, because GCM must not use one twice under the same key. The
    // resize keeps these bytes in front, where the init call reads them.
    std::string out = RandomBytes(GCM_NONCE);
    out.resize(GCM_NONCE + plain.size() + GCM_TAG);
    EVP_CIPHER_CTX* ctx = Ctx().cipher;
    int n = 0;
    int tail = 0;
    // Passing a null output marks the bytes as additional data: covered by the tag but neither
    // encrypted nor stored, so the opener must supply the same aad. GCM does not pad, hence the
    // tag's place right after plain.size() bytes.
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
    // 28 bytes is the least possible, a sealed empty text; the check also keeps the subtraction
    // below from wrapping round.
    if (sealed.size() < GCM_NONCE + GCM_TAG) {
        return std::nullopt;
    }
    std::string_view nonce = sealed.substr(0, GCM_NONCE);
    std::string_view body = sealed.substr(GCM_NONCE, sealed.size() - GCM_NONCE - GCM_TAG);
    // Copied because the control call takes a pointer to non-const data.
    std::string tag(sealed.substr(sealed.size() - GCM_TAG));
    std::string out(body.size() + 16, '\0');
    EVP_CIPHER_CTX* ctx = Ctx().cipher;
    int n = 0;
    int tail = 0;
    // The tag must be set before the final call, which compares it. The text is already in the
    // buffer by then, but it may be handed out only after that comparison succeeds; a wrong key,
    // nonce, aad or changed byte gives nullopt.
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

// Algo() comes first so the generator's own setup happens under the guarded first fetch and not in
// a race between threads.
std::string Crypto::RandomBytes(size_t count) {
    (void)Algo();
    std::string out(count, '\0');
    if (RAND_bytes(Bytes(out), static_cast<int>(count)) != 1) {
        throw std::runtime_error("OpenSSL: no random bytes");
    }
    return out;
}

} // namespace Tovik
