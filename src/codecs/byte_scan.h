// The byte scanner that the loops over every byte of a file share: where,
// in a run of bytes, the first one stands that is below 0x20 or one of two
// others; and the same scan copying the bytes before it as it goes.
// Sixteen bytes at a time with SSE2, which every x86-64 processor has;
// eight at a time in a 64-bit word elsewhere.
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

#if defined(__SSE2__)
// The high bits of the 16 bytes at `bytes`, one bit a byte.
inline unsigned HighBits(const char* bytes) {
  __m128i block;
  std::memcpy(&block, bytes, 16);
  return static_cast<unsigned>(_mm_movemask_epi8(block));
}

// Marks, one bit a byte, the bytes of the 16 at `bytes` that are below 0x20
// or are `one` or `other`.
inline unsigned BlockMarks(const char* bytes, uint8_t one, uint8_t other) {
  __m128i block;
  std::memcpy(&block, bytes, 16);
  const __m128i below = _mm_cmpeq_epi8(_mm_min_epu8(block, _mm_set1_epi8(0x1F)), block);
  const __m128i equal = _mm_or_si128(_mm_cmpeq_epi8(block, _mm_set1_epi8(static_cast<char>(one))),
                                     _mm_cmpeq_epi8(block, _mm_set1_epi8(static_cast<char>(other))));
  return static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(below, equal)));
}
#endif

// Marks, in the high bit of each byte, the bytes of the eight at `bytes`
// that are below 0x20 or are `one` or `other`.
inline uint64_t WordMarks(const char* bytes, uint8_t one, uint8_t other) {
  const uint64_t word = LoadWord(bytes);
  return BytesBelow(word, 0x20) | BytesEqual(word, one) | BytesEqual(word, other);
}

// The scan of FirstBelowSpaceOr and CopyUpToBelowSpaceOr: sixteen bytes at
// a time (or eight, in a 64-bit word, where SSE2 is missing or the run is
// shorter), and the last few as the block that ends with them, whose first
// bytes, seen already, are passed over; bytewise only below eight. With
// `out`, each block is copied there as it is looked at.
[[gnu::always_inline]] inline size_t ScanBelowSpaceOr(char* out, const char* bytes, size_t size, uint8_t one, uint8_t other,
                               bool* sawHighByte = nullptr) {
  // With `sawHighByte`, a byte of 0x80 and above among those looked at is
  // noted as well: the high bits of every block read are gathered, those
  // beyond the byte found too, which lie inside the run all the same.
  unsigned high = 0;
  uint64_t highWord = 0;
  const auto done = [&](size_t at) {
    if (sawHighByte != nullptr && (high != 0 || highWord != 0)) *sawHighByte = true;
    return at;
  };
  size_t i = 0;
#if defined(__SSE2__)
  if (size >= 16) {
    for (; i + 16 <= size; i += 16) {
      if (out != nullptr) std::memcpy(out + i, bytes + i, 16);
      const unsigned marks = BlockMarks(bytes + i, one, other);
      if (sawHighByte != nullptr) high |= HighBits(bytes + i);
      if (marks != 0) return done(i + static_cast<size_t>(std::countr_zero(marks)));
    }
    if (i == size) return done(size);
    const size_t last = size - 16;
    if (out != nullptr) std::memcpy(out + last, bytes + last, 16);
    const unsigned marks = BlockMarks(bytes + last, one, other) >> (i - last);
    if (sawHighByte != nullptr) high |= HighBits(bytes + last);
    return done(marks != 0 ? i + static_cast<size_t>(std::countr_zero(marks)) : size);
  }
#endif
  if (size >= 8) {
    for (; i + 8 <= size; i += 8) {
      if (out != nullptr) std::memcpy(out + i, bytes + i, 8);
      const uint64_t marks = WordMarks(bytes + i, one, other);
      if (sawHighByte != nullptr) highWord |= LoadWord(bytes + i) & kEveryHighBit;
      if (marks != 0) return done(i + static_cast<size_t>(std::countr_zero(marks)) / 8);
    }
    if (i == size) return done(size);
    const size_t last = size - 8;
    if (out != nullptr) std::memcpy(out + last, bytes + last, 8);
    const uint64_t marks = WordMarks(bytes + last, one, other) >> (8 * (i - last));
    if (sawHighByte != nullptr) highWord |= LoadWord(bytes + last) & kEveryHighBit;
    return done(marks != 0 ? i + static_cast<size_t>(std::countr_zero(marks)) / 8 : size);
  }
  for (; i < size; ++i) {
    const uint8_t byte = static_cast<uint8_t>(bytes[i]);
    if (byte < 0x20 || byte == one || byte == other) return done(i);
    high |= byte & 0x80;
    if (out != nullptr) out[i] = static_cast<char>(byte);
  }
  return done(size);
}

}  // namespace byte_scan

// The index of the first byte of bytes[0, size) that is 0x80 or above (a
// byte of CP437's upper half, or of a UTF-8 character); `size` when there
// is none.
inline size_t FirstHighByte(const char* bytes, size_t size) {
  size_t i = 0;
#if defined(__SSE2__)
  for (; i + 16 <= size; i += 16) {
    __m128i block;
    std::memcpy(&block, bytes + i, 16);
    const unsigned marks = static_cast<unsigned>(_mm_movemask_epi8(block));
    if (marks != 0) return i + static_cast<size_t>(std::countr_zero(marks));
  }
#endif
  for (; i + 8 <= size; i += 8) {
    const uint64_t marks = byte_scan::LoadWord(bytes + i) & byte_scan::kEveryHighBit;
    if (marks != 0) return i + static_cast<size_t>(std::countr_zero(marks)) / 8;
  }
  for (; i < size; ++i) {
    if (static_cast<uint8_t>(bytes[i]) >= 0x80) return i;
  }
  return size;
}

// The index of the first byte of bytes[0, size) that is below 0x20, or is
// `one` or `other`; `size` when there is none.
inline size_t FirstBelowSpaceOr(const char* bytes, size_t size, uint8_t one, uint8_t other) {
  return byte_scan::ScanBelowSpaceOr(nullptr, bytes, size, one, other);
}

// Copies bytes[0, size) to `out` up to the first byte that is below 0x20,
// or is `one` or `other`, and returns how many it copied: the index of that
// byte, or `size`. `out` must have room for `size` bytes; beyond the bytes
// copied it may write bytes of no meaning, never beyond out + size.
inline size_t CopyUpToBelowSpaceOr(char* out, const char* bytes, size_t size, uint8_t one, uint8_t other) {
  return byte_scan::ScanBelowSpaceOr(out, bytes, size, one, other);
}
