#pragma once

#include <cstddef>
#include <cstdint>

namespace qh {

// A 64-bit hash of bytes that is the same on every machine and with every library version (the
// XXH64 construction), fast enough to check a file of a gigabyte in a fraction of a second. For
// telling a damaged file from a whole one; not against someone who damages it on purpose.
std::uint64_t ContentHash(const void* data, std::size_t bytes, std::uint64_t seed = 0);

} // namespace qh
