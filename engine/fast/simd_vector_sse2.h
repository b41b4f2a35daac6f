// The vector vocabulary of the kernels on SSE2: 128-bit registers, four
// int32 or eight int16 lanes, two doubles. Included inside an anonymous
// namespace by simd_sse2.cpp only; the other instruction sets define the
// same names (simd_vector_avx2.h, simd_vector_avx512.h). The intrinsics
// header is included by that file, outside the namespace.

using I = __m128i;  // integer lanes
using M = __m128i;  // lane mask: all ones or all zeros per int32 lane
using DV = __m128d;

constexpr int kL32 = 4;
constexpr int kL16 = 8;
constexpr int kLD = 2;
constexpr bool kHasGather = false;

inline I Zero() { return _mm_setzero_si128(); }
inline I Set1(int32_t v) { return _mm_set1_epi32(v); }
inline I Load(const void* p) { return _mm_loadu_si128(static_cast<const __m128i*>(p)); }
inline void Store(void* p, I v) { _mm_storeu_si128(static_cast<__m128i*>(p), v); }
// kL16 bytes widened to int16 lanes.
inline I LoadBytesToWords(const uint8_t* p) {
    return _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)), _mm_setzero_si128());
}

inline I Add(I a, I b) { return _mm_add_epi32(a, b); }
inline I Sub(I a, I b) { return _mm_sub_epi32(a, b); }
inline I Add16(I a, I b) { return _mm_add_epi16(a, b); }
inline I And(I a, I b) { return _mm_and_si128(a, b); }
inline I Or(I a, I b) { return _mm_or_si128(a, b); }
template <int n> inline I ShiftRightArith(I a) { return _mm_srai_epi32(a, n); }
template <int n> inline I ShiftRightLogical(I a) { return _mm_srli_epi32(a, n); }
template <int n> inline I ShiftLeft(I a) { return _mm_slli_epi32(a, n); }

inline M CmpGt(I a, I b) { return _mm_cmpgt_epi32(a, b); }
inline M CmpLt(I a, I b) { return _mm_cmplt_epi32(a, b); }
inline M CmpEq(I a, I b) { return _mm_cmpeq_epi32(a, b); }
inline M MaskOr(M a, M b) { return _mm_or_si128(a, b); }
inline M MaskAnd(M a, M b) { return _mm_and_si128(a, b); }
inline bool AnyLane(M m) { return _mm_movemask_epi8(m) != 0; }
// m ? a : b, per lane.
inline I Select(M m, I a, I b) { return _mm_or_si128(_mm_and_si128(m, a), _mm_andnot_si128(m, b)); }

inline I Min(I a, I b) { return Select(CmpLt(a, b), a, b); }
inline I Max(I a, I b) { return Select(CmpGt(a, b), a, b); }
// The smaller and the larger of a and b per lane, from one comparison:
// the lanes where b is smaller swap.
inline void MinMax(I a, I b, I& low, I& high) {
    const I swap = _mm_and_si128(_mm_cmpgt_epi32(a, b), _mm_xor_si128(a, b));
    low = _mm_xor_si128(a, swap);
    high = _mm_xor_si128(b, swap);
}
inline I Abs(I a) {
    const I sign = _mm_srai_epi32(a, 31);
    return _mm_sub_epi32(_mm_xor_si128(a, sign), sign);
}
// Low 32 bits of the products.
inline I MulLo(I a, I b) {
    const I even = _mm_mul_epu32(a, b);
    const I odd = _mm_mul_epu32(_mm_srli_epi64(a, 32), _mm_srli_epi64(b, 32));
    return _mm_unpacklo_epi32(_mm_shuffle_epi32(even, 0x08), _mm_shuffle_epi32(odd, 0x08));
}

inline I UnpackLo16(I a, I b) { return _mm_unpacklo_epi16(a, b); }
inline I UnpackHi16(I a, I b) { return _mm_unpackhi_epi16(a, b); }
// acc + pairwise products of int16 lanes summed into int32 lanes.
inline I DotAdd16(I acc, I a, I b) { return _mm_add_epi32(acc, _mm_madd_epi16(a, b)); }
// The two int32 vectors of UnpackLo16/UnpackHi16 products, stored as kL16
// consecutive pixels.
inline void StorePairSums(int32_t* out, I lo, I hi) {
    Store(out, lo);
    Store(out + kL32, hi);
}

// Truncating quotients, exact for |a| < 2^24 and b != 0: the float quotient
// cannot reach the next integer, and truncation removes the rest.
inline I DivSmall(I a, I b) {
    return _mm_cvttps_epi32(_mm_div_ps(_mm_cvtepi32_ps(a), _mm_cvtepi32_ps(b)));
}
// The same for any int32 a and b != 0, through doubles.
inline I DivExact(I a, I b) {
    const __m128i aHigh = _mm_shuffle_epi32(a, 0xEE), bHigh = _mm_shuffle_epi32(b, 0xEE);
    const __m128i low = _mm_cvttpd_epi32(_mm_div_pd(_mm_cvtepi32_pd(a), _mm_cvtepi32_pd(b)));
    const __m128i high = _mm_cvttpd_epi32(_mm_div_pd(_mm_cvtepi32_pd(aHigh), _mm_cvtepi32_pd(bHigh)));
    return _mm_unpacklo_epi64(low, high);
}

// The kL32 lanes, each within int16's range, stored as int16.
inline void StoreWords(int16_t* p, I v) {
    _mm_storel_epi64(reinterpret_cast<__m128i*>(p), _mm_packs_epi32(v, v));
}

// table[index] for indices known to be in range.
inline I Gather(const int32_t* table, I index) {
    alignas(16) int32_t lanes[kL32];
    Store(lanes, index);
    return _mm_setr_epi32(table[lanes[0]], table[lanes[1]], table[lanes[2]], table[lanes[3]]);
}
// The 32-bit words at base + byteOffset of each lane (not used where
// kHasGather is false; the scalar loops are as fast).
inline I GatherWords(const uint8_t* base, I byteOffset) {
    alignas(16) int32_t lanes[kL32];
    Store(lanes, byteOffset);
    int32_t w[kL32];
    for (int i = 0; i < kL32; ++i) __builtin_memcpy(&w[i], base + lanes[i], 4);
    return _mm_setr_epi32(w[0], w[1], w[2], w[3]);
}
// kL32 bytes, one to a lane.
inline I LoadBytesToLanes(const uint8_t* p) {
    int32_t four;
    __builtin_memcpy(&four, p, 4);
    const __m128i zero = _mm_setzero_si128();
    return _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(four), zero), zero);
}

// Doubles.
inline DV DLoadInt32(const int32_t* p) { return _mm_cvtepi32_pd(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p))); }
inline DV DSet1(double v) { return _mm_set1_pd(v); }
inline DV DAdd(DV a, DV b) { return _mm_add_pd(a, b); }
inline DV DSub(DV a, DV b) { return _mm_sub_pd(a, b); }
inline DV DMul(DV a, DV b) { return _mm_mul_pd(a, b); }
inline DV DDiv(DV a, DV b) { return _mm_div_pd(a, b); }
inline DV DSqrt(DV a) { return _mm_sqrt_pd(a); }
// Clamps as `if (v < low) v = low; if (v > high) v = high;` does for
// numbers.
inline DV DClamp(DV v, DV low, DV high) {
    v = _mm_or_pd(_mm_and_pd(_mm_cmplt_pd(v, low), low), _mm_andnot_pd(_mm_cmplt_pd(v, low), v));
    return _mm_or_pd(_mm_and_pd(_mm_cmpgt_pd(v, high), high), _mm_andnot_pd(_mm_cmpgt_pd(v, high), v));
}
inline void DStore(double* p, DV v) { _mm_storeu_pd(p, v); }
inline DV DLoad(const double* p) { return _mm_loadu_pd(p); }
// Truncated toward zero into kLD int32 values.
inline void DStoreTruncInt32(int32_t* p, DV v) {
    _mm_storel_epi64(reinterpret_cast<__m128i*>(p), _mm_cvttpd_epi32(v));
}
