// The byte scanner that the loops over every byte of a file share: where,
// in a run of bytes, the first one stands that is below 0x20 or one of two
// others. Sixteen bytes at a time with SSE2, which every x86-64 processor
// has; eight at a time in a 64-bit word elsewhere; the last few alone.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace byte_scan {

inline constexpr uint64_t kEveryByte = 0x0101010101010101u;
inline constexpr uint64_t kEveryHighBit = 0x8080808080808080u;

// The eight bytes at `bytes`, the first of them lowest, whatever the
// machine's byte order.
inline uint64_t LoadWord(const char* bytes) {
  unsigned char eight[8];
  std::memcpy(eight, bytes, 8);
  uint64_t word = 0;
  for (int i = 7; i >= 0; --i) word = (word << 8) | eight[i];
  return word;
}

// Marks, in the high bit of each byte, the bytes of `word` below `limit`
// (at most 0x80). The lowest mark is always exact, since the borrow of the
// subtraction runs upwards only.
constexpr uint64_t BytesBelow(uint64_t word, uint8_t limit) {
  return (word - kEveryByte * limit) & ~word & kEveryHighBit;
}

// Marks the bytes of `word` that are `value`.
constexpr uint64_t BytesEqual(uint64_t word, uint8_t value) {
  return BytesBelow(word ^ (kEveryByte * value), 1);
}

}  // namespace byte_scan

// The index of the first byte of bytes[0, size) that is below 0x20, or is
// `one` or `other`; `size` when there is none.
inline size_t FirstBelowSpaceOr(const char* bytes, size_t size, uint8_t one, uint8_t other) {
  size_t i = 0;
#if defined(__SSE2__)
  const __m128i highestBelowSpace = _mm_set1_epi8(0x1F);
  const __m128i first = _mm_set1_epi8(static_cast<char>(one));
  const __m128i second = _mm_set1_epi8(static_cast<char>(other));
  for (; i + 16 <= size; i += 16) {
    __m128i block;
    std::memcpy(&block, bytes + i, 16);
    const __m128i below = _mm_cmpeq_epi8(_mm_min_epu8(block, highestBelowSpace), block);
    const __m128i equal = _mm_or_si128(_mm_cmpeq_epi8(block, first), _mm_cmpeq_epi8(block, second));
    const int marks = _mm_movemask_epi8(_mm_or_si128(below, equal));
    if (marks != 0) return i + static_cast<size_t>(std::countr_zero(static_cast<unsigned>(marks)));
  }
#endif
  for (; i + 8 <= size; i += 8) {
    const uint64_t word = byte_scan::LoadWord(bytes + i);
    const uint64_t marks =
        byte_scan::BytesBelow(word, 0x20) | byte_scan::BytesEqual(word, one) | byte_scan::BytesEqual(word, other);
    if (marks != 0) return i + static_cast<size_t>(std::countr_zero(marks)) / 8;
  }
  for (; i < size; ++i) {
    const uint8_t byte = static_cast<uint8_t>(bytes[i]);
    if (byte < 0x20 || byte == one || byte == other) return i;
  }
  return size;
}
