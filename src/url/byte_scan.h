// Scanning helpers of the parser: skip, sixteen bytes at a time where SSE2 is there, over bytes
// that need no attention. Each returns a position from which the caller goes on byte by byte:
// the first byte that may need attention, or the start of the last few bytes (fewer than a full
// block) when none was found before them.
#ifndef TESSEL_URL_BYTE_SCAN_H_
#define TESSEL_URL_BYTE_SCAN_H_

#include <cstddef>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace url::detail {

#if defined(__SSE2__)

// Mask of the bytes of v that are below kBelow, DEL, non-ASCII, or one of kStops.
template <char kBelow, char... kStops>
inline int StopMask(__m128i v) noexcept {
  // Signed comparison: non-ASCII bytes are negative, so they count as below.
  __m128i hits = _mm_or_si128(_mm_cmplt_epi8(v, _mm_set1_epi8(kBelow)),
                              _mm_cmpeq_epi8(v, _mm_set1_epi8(0x7F)));
  ((hits = _mm_or_si128(hits, _mm_cmpeq_epi8(v, _mm_set1_epi8(kStops)))), ...);
  return _mm_movemask_epi8(hits);
}

inline int LowestBit(int mask) noexcept { return __builtin_ctz(static_cast<unsigned>(mask)); }

#endif

// Skips bytes that are at least kBelow, not DEL, ASCII and none of kStops.
template <char kBelow, char... kStops>
inline std::size_t SkipPlain(const char* data, std::size_t size, std::size_t i) noexcept {
#if defined(__SSE2__)
  for (; i + 16 <= size; i += 16) {
    const int mask =
        StopMask<kBelow, kStops...>(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i)));
    if (mask != 0) return i + static_cast<std::size_t>(LowestBit(mask));
  }
#else
  static_cast<void>(data);
  static_cast<void>(size);
#endif
  return i;
}

// For paths: like SkipPlain with the path's stops, and also stops at a '/' followed by '.' or
// '%' (a possible dot segment).
inline std::size_t SkipPathPlain(const char* data, std::size_t size, std::size_t i) noexcept {
#if defined(__SSE2__)
  for (; i + 17 <= size; i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
    const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i + 1));
    const __m128i dot_segment =
        _mm_and_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('/')),
                      _mm_or_si128(_mm_cmpeq_epi8(next, _mm_set1_epi8('.')),
                                   _mm_cmpeq_epi8(next, _mm_set1_epi8('%'))));
    const int mask = StopMask<0x21, '"', '#', '<', '>', '?', '\\', '^', '`', '{', '}'>(v) |
                     _mm_movemask_epi8(dot_segment);
    if (mask != 0) return i + static_cast<std::size_t>(LowestBit(mask));
  }
#else
  static_cast<void>(data);
  static_cast<void>(size);
#endif
  return i;
}

}  // namespace url::detail

#endif  // TESSEL_URL_BYTE_SCAN_H_
