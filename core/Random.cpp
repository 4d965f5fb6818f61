#include "core/Random.h"

#include <sys/random.h>

#include <cerrno>
#include <climits>

#include "platform/crypto/CryptoLibrary.h"
#include "velmopdf/Errors.h"

namespace velmo {

void InitRandomGenerator() {
    unsigned char b;
    RandomBytes(&b, 1);
}

void RandomBytes(void* Buffer, size_t Count) {
    auto* p = static_cast<unsigned char*>(Buffer);
    while (Count > 0) {
        // The kernel's generator needs no library: a plain save's /ID or a
        // temporary name does not open libcrypto (some 1.7 MB mapped and
        // started) for sixteen bytes. It blocks only until the kernel's pool
        // is first seeded, and never gives bytes of a pool that was not.
        const ssize_t r = getrandom(p, Count, 0);
        if (r > 0) {
            p += r;
            Count -= size_t(r);
            continue;
        }
        if (r < 0 && errno == EINTR) continue;
        // No getrandom (a kernel before 3.17, or a sandbox that refuses the
        // call): OpenSSL finds a source of its own. Handing out predictable
        // bytes instead is never acceptable.
        const int n = int(Count > size_t(INT_MAX) ? INT_MAX : Count);
        if (vcrypto::RAND_bytes(p, n) != 1)
            throw EVelmoError("no source of random bytes", ekLibraryMissing);
        p += n;
        Count -= size_t(n);
    }
}

std::string RandomBytes(size_t Count) {
    std::string s(Count, '\0');
    if (Count > 0)
        RandomBytes(s.data(), Count);
    return s;
}

uint32_t RandomBelow(uint32_t Bound) {
    if (Bound <= 1)
        return 0;
    // Rejection sampling: values below 2^32 mod Bound would make the small
    // remainders more likely, so they are drawn again.
    const uint32_t threshold = uint32_t(0u - Bound) % Bound;
    for (;;) {
        uint32_t v;
        RandomBytes(&v, sizeof v);
        if (v >= threshold)
            return v % Bound;
    }
}

}  // namespace velmo
