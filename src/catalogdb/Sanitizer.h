#pragma once

namespace qh {

// Whether this build runs under AddressSanitizer or ThreadSanitizer, whose shadow memory needs
// more address space than any memory limit allows: limits of the address space are left out
// then. (GCC says so by a macro, clang by __has_feature.)
#if defined(__has_feature)
#define QH_HAS_FEATURE(feature) __has_feature(feature)
#else
#define QH_HAS_FEATURE(feature) 0
#endif

#if defined(__SANITIZE_ADDRESS__) || QH_HAS_FEATURE(address_sanitizer)
inline constexpr bool kAddressSanitizer = true;
#else
inline constexpr bool kAddressSanitizer = false;
#endif

#if defined(__SANITIZE_THREAD__) || QH_HAS_FEATURE(thread_sanitizer)
inline constexpr bool kThreadSanitizer = true;
#else
inline constexpr bool kThreadSanitizer = false;
#endif

#undef QH_HAS_FEATURE

inline constexpr bool kSanitizerShadowMemory = kAddressSanitizer || kThreadSanitizer;

} // namespace qh
