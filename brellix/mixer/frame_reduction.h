// Reduction of one MixFrame to output bytes: the mono sum and the stereo cross-mix in which
// each side hears three fifths of the other. Sums wrap in 16 bits per side; only where the
// sides meet does the arithmetic saturate.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "brellix/mixer/mix_frame.h"

namespace brellix {

struct SideSums {
  std::int16_t left = 0;
  std::int16_t right = 0;
};

// Sums per side wrap in 16 bits; summing in 32 bits and keeping the low 16 is the same, which
// lets the sums run as two multiply-adds against the side masks where SSE2 is there.
inline SideSums sideSums(const MixFrame& frame) {
#if defined(__SSE2__)
  const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(frame.words.data()));
  const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(frame.words.data() + 8));
  // Columns 0..7 and 8..15 have the same side pattern: left 0, 3, 4, 7.
  const __m128i leftMask = _mm_setr_epi16(1, 0, 0, 1, 1, 0, 0, 1);
  const __m128i rightMask = _mm_setr_epi16(0, 1, 1, 0, 0, 1, 1, 0);
  const __m128i words = _mm_add_epi32(_mm_madd_epi16(low, leftMask), _mm_madd_epi16(high, leftMask));
  const __m128i others = _mm_add_epi32(_mm_madd_epi16(low, rightMask), _mm_madd_epi16(high, rightMask));
  // Horizontal sums: left in lane 0, right in lane 1 after the interleave.
  __m128i pair = _mm_add_epi32(_mm_unpacklo_epi32(words, others), _mm_unpackhi_epi32(words, others));
  pair = _mm_add_epi32(pair, _mm_srli_si128(pair, 8));
  const std::int32_t left = _mm_cvtsi128_si32(pair);
  const std::int32_t right = _mm_cvtsi128_si32(_mm_srli_si128(pair, 4));
#else
  const auto& w = frame.words;
  const std::int32_t left = w[0] + w[3] + w[4] + w[7] + w[8] + w[11] + w[12] + w[15];
  const std::int32_t right = w[1] + w[2] + w[5] + w[6] + w[9] + w[10] + w[13] + w[14];
#endif
  return SideSums{static_cast<std::int16_t>(static_cast<std::uint16_t>(left)),
                  static_cast<std::int16_t>(static_cast<std::uint16_t>(right))};
}

// 16-bit addition that sticks at 32767 or -32768 instead of wrapping.
constexpr std::int16_t saturatingAdd(std::int16_t a, std::int16_t b) {
  int sum = int{a} + int{b};
  if (sum > 32767) return 32767;
  if (sum < -32768) return -32768;
  return static_cast<std::int16_t>(sum);
}

// High byte of a signed word as an unsigned 8-bit sample (128 = silence).
constexpr std::uint8_t outputByte(std::int16_t value) {
  return static_cast<std::uint8_t>((static_cast<std::uint16_t>(value) >> 8) ^ 0x80);
}

inline std::uint8_t monoByte(const MixFrame& frame) {
  SideSums s = sideSums(frame);
  return outputByte(saturatingAdd(s.left, s.right));
}

// Bit c of a column mask: column c may hold nonzero words (MixBlock::liveColumns).
inline constexpr std::uint16_t kAllColumns = 0xFFFF;

#if defined(__SSE2__)
namespace simd {

// Columns c and c + 8 are on the same side, and so are c and c + 4: adding the halves leaves
// four words p0..p3 per frame with left = p0 + p3 and right = p1 + p2 (all sums wrap in 16
// bits, as the sides do). Without live columns in the high half, it is not read.
template <bool kHighHalf>
inline __m128i folded(const MixFrame& frame) {
  const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(frame.words.data()));
  if constexpr (!kHighHalf) return low;
  const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(frame.words.data() + 8));
  return _mm_add_epi16(low, high);
}

// [left, right, right, left] of frame a in the low half, of frame b in the high half.
template <bool kHighHalf>
inline __m128i sidesOfTwo(const MixFrame& a, const MixFrame& b) {
  const __m128i fa = folded<kHighHalf>(a), fb = folded<kHighHalf>(b);
  const __m128i p = _mm_add_epi16(_mm_unpacklo_epi64(fa, fb), _mm_unpackhi_epi64(fa, fb));
  const __m128i reversed = _mm_shufflehi_epi16(_mm_shufflelo_epi16(p, _MM_SHUFFLE(0, 1, 2, 3)), _MM_SHUFFLE(0, 1, 2, 3));
  return _mm_add_epi16(p, reversed);
}

// The side sums of four frames: one [left, right] pair of words per 32-bit lane.
template <bool kHighHalf>
inline __m128i sidePairsOfFour(const MixFrame* f) {
  const __m128 ab = _mm_castsi128_ps(sidesOfTwo<kHighHalf>(f[0], f[1]));
  const __m128 cd = _mm_castsi128_ps(sidesOfTwo<kHighHalf>(f[2], f[3]));
  return _mm_castps_si128(_mm_shuffle_ps(ab, cd, _MM_SHUFFLE(2, 0, 2, 0)));
}

// Signed high bytes of 16 words as unsigned samples (128 = silence).
inline __m128i outputBytes(__m128i a, __m128i b) {
  return _mm_xor_si128(_mm_packs_epi16(_mm_srai_epi16(a, 8), _mm_srai_epi16(b, 8)), _mm_set1_epi8(static_cast<char>(0x80)));
}

// Eight frames at a time; returns how many frames were done.
template <bool kHighHalf>
inline std::size_t monoBytes(const MixFrame* frames, std::size_t count, std::uint8_t* out) {
  // The saturated sum of each pair lands in the low word of its lane; the high words are
  // dropped by shifting each lane's low word up and back with sign.
  auto monoWords = [](const MixFrame* f) {
    const __m128i pairs = sidePairsOfFour<kHighHalf>(f);
    const __m128i mono = _mm_adds_epi16(pairs, _mm_srli_epi32(pairs, 16));
    return _mm_srai_epi32(_mm_slli_epi32(mono, 16), 16);
  };
  std::size_t i = 0;
  for (; i + 8 <= count; i += 8) {
    const __m128i words = _mm_packs_epi32(monoWords(frames + i), monoWords(frames + i + 4));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + i), outputBytes(words, words));
  }
  return i;
}

template <bool kHighHalf>
inline std::size_t crossMixBytes(const MixFrame* frames, std::size_t count, std::uint8_t* out) {
  auto pairWords = [](const MixFrame* f) {
    const __m128i halves = _mm_srai_epi16(sidePairsOfFour<kHighHalf>(f), 1);  // [left2, right2]
    const __m128i swapped = _mm_shufflehi_epi16(_mm_shufflelo_epi16(halves, _MM_SHUFFLE(2, 3, 0, 1)), _MM_SHUFFLE(2, 3, 0, 1));
    const __m128i both = _mm_add_epi16(halves, swapped);
    const __m128i shared = _mm_adds_epi16(_mm_srai_epi16(both, 1), both);
    return _mm_adds_epi16(halves, shared);
  };
  std::size_t i = 0;
  for (; i + 8 <= count; i += 8) {
    const __m128i bytes = outputBytes(pairWords(frames + i), pairWords(frames + i + 4));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * i), bytes);
  }
  return i;
}

}  // namespace simd
#endif

// The mono bytes of `count` frames, as monoByte gives them one by one; eight frames at a time
// where SSE2 is there. Columns outside `liveColumns` must be zero: they are not read.
inline void monoBytes(const MixFrame* frames, std::size_t count, std::uint8_t* out, std::uint16_t liveColumns = kAllColumns) {
  if (liveColumns == 0) {
    std::memset(out, 0x80, count);
    return;
  }
  std::size_t i = 0;
#if defined(__SSE2__)
  i = (liveColumns & 0xFF00) ? simd::monoBytes<true>(frames, count, out) : simd::monoBytes<false>(frames, count, out);
#endif
  for (; i < count; ++i) out[i] = monoByte(frames[i]);
}

struct StereoBytes {
  std::uint8_t left = 128;
  std::uint8_t right = 128;
};

inline StereoBytes crossMixBytes(const MixFrame& frame) {
  SideSums s = sideSums(frame);
  std::int16_t left2 = static_cast<std::int16_t>(s.left >> 1);
  std::int16_t right2 = static_cast<std::int16_t>(s.right >> 1);
  std::int16_t both = static_cast<std::int16_t>(static_cast<std::uint16_t>(left2 + right2));
  std::int16_t shared = saturatingAdd(static_cast<std::int16_t>(both >> 1), both);
  return StereoBytes{outputByte(saturatingAdd(left2, shared)), outputByte(saturatingAdd(right2, shared))};
}

// The cross-mixed pairs of `count` frames as left, right bytes (2 × count of them), as
// crossMixBytes gives them one by one; eight frames at a time where SSE2 is there. Columns
// outside `liveColumns` must be zero: they are not read.
inline void crossMixBytes(const MixFrame* frames, std::size_t count, std::uint8_t* out, std::uint16_t liveColumns = kAllColumns) {
  if (liveColumns == 0) {
    std::memset(out, 0x80, 2 * count);
    return;
  }
  std::size_t i = 0;
#if defined(__SSE2__)
  i = (liveColumns & 0xFF00) ? simd::crossMixBytes<true>(frames, count, out) : simd::crossMixBytes<false>(frames, count, out);
#endif
  for (; i < count; ++i) {
    const StereoBytes pair = crossMixBytes(frames[i]);
    out[2 * i] = pair.left;
    out[2 * i + 1] = pair.right;
  }
}

}  // namespace brellix
