// The vector vocabulary of the kernels on AVX2: 256-bit registers, eight
// int32 or sixteen int16 lanes, four doubles. Included inside an anonymous
// namespace by simd_avx2.cpp only (see simd_vector_sse2.h for the contract of
// each name). The intrinsics header is included by that file, outside the
// namespace.

using I = __m256i;
using M = __m256i;
using DV = __m256d;

constexpr int kL32 = 8;
constexpr int kL16 = 16;
constexpr int kLD = 4;
constexpr bool kHasGather = true;

inline I Zero() { return _mm256_setzero_si256(); }
inline I Set1(int32_t v) { return _mm256_set1_epi32(v); }
// Unaligned forms, so the pointers given to Load and Store need no 32-byte alignment; 32 bytes are
// read or written.
inline I Load(const void* p) { return _mm256_loadu_si256(static_cast<const __m256i*>(p)); }
inline void Store(void* p, I v) { _mm256_storeu_si256(static_cast<__m256i*>(p), v); }
inline I LoadBytesToWords(const uint8_t* p) {
    // Takes exactly 16 bytes and widens them in memory order. The widening is unsigned: byte 255
    // becomes 255, not -1.
    return _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
}

inline I Add(I a, I b) { return _mm256_add_epi32(a, b); }
inline I Sub(I a, I b) { return _mm256_sub_epi32(a, b); }
// Wraps instead of saturating: 32767 + 1 gives -32768, so callers keep their sums within int16.
inline I Add16(I a, I b) { return _mm256_add_epi16(a, b); }
inline I And(I a, I b) { return _mm256_and_si256(a, b); }
inline I Or(I a, I b) { return _mm256_or_si256(a, b); }
// Rounds towards minus infinity, unlike the divisions below: -5 shifted by 1 gives -3, where
// DivSmall(-5, 2) gives -2.
template <int n> inline I ShiftRightArith(I a) { return _mm256_srai_epi32(a, n); }
template <int n> inline I ShiftRightLogical(I a) { return _mm256_srli_epi32(a, n); }
template <int n> inline I ShiftLeft(I a) { return _mm256_slli_epi32(a, n); }

inline M CmpGt(I a, I b) { return _mm256_cmpgt_epi32(a, b); }
// AVX2 has no integer less-than, so the operands of greater-than are swapped.
inline M CmpLt(I a, I b) { return _mm256_cmpgt_epi32(b, a); }
inline M CmpEq(I a, I b) { return _mm256_cmpeq_epi32(a, b); }
inline M MaskOr(M a, M b) { return _mm256_or_si256(a, b); }
inline M MaskAnd(M a, M b) { return _mm256_and_si256(a, b); }
inline bool AnyLane(M m) { return _mm256_movemask_epi8(m) != 0; }
// The blend takes its second operand where the mask is set, hence b before a. It decides byte by
// byte, so m must be all ones or all zeros across a lane, as the Cmp functions leave it.
inline I Select(M m, I a, I b) { return _mm256_blendv_epi8(b, a, m); }

inline I Min(I a, I b) { return _mm256_min_epi32(a, b); }
inline I Max(I a, I b) { return _mm256_max_epi32(a, b); }
// a and b are copies, so a caller may pass the same two variables as low and high and order them
// in place.
inline void MinMax(I a, I b, I& low, I& high) {
    low = Min(a, b);
    high = Max(a, b);
}
// INT32_MIN has no positive counterpart and comes back unchanged.
inline I Abs(I a) { return _mm256_abs_epi32(a); }
inline I MulLo(I a, I b) { return _mm256_mullo_epi32(a, b); }

inline I UnpackLo16(I a, I b) { return _mm256_unpacklo_epi16(a, b); }
inline I UnpackHi16(I a, I b) { return _mm256_unpackhi_epi16(a, b); }
// With a pair (3, 5) in a and (2, 4) in b, the lane of acc grows by 3 * 2 + 5 * 4 = 26.
inline I DotAdd16(I acc, I a, I b) { return _mm256_add_epi32(acc, _mm256_madd_epi16(a, b)); }
// Unpacking works within 128-bit halves: lo holds pixels 0-3 and 8-11, hi
// pixels 4-7 and 12-15.
inline void StorePairSums(int32_t* out, I lo, I hi) {
    // 0x20 joins the lower halves of lo and hi, pixels 0-3 and 4-7; 0x31 below joins the upper
    // halves, 8-11 and 12-15. Storing lo and hi directly would leave the pixels out of order.
    Store(out, _mm256_permute2x128_si256(lo, hi, 0x20));
    Store(out + kL32, _mm256_permute2x128_si256(lo, hi, 0x31));
}

inline I DivSmall(I a, I b) {
    return _mm256_cvttps_epi32(_mm256_div_ps(_mm256_cvtepi32_ps(a), _mm256_cvtepi32_ps(b)));
}
// A double holds any int32 exactly, but only four fit a register, so the lower and upper four
// lanes are divided separately and rejoined.
inline I DivExact(I a, I b) {
    const __m128i low = _mm256_cvttpd_epi32(_mm256_div_pd(_mm256_cvtepi32_pd(_mm256_castsi256_si128(a)),
                                                          _mm256_cvtepi32_pd(_mm256_castsi256_si128(b))));
    const __m128i high = _mm256_cvttpd_epi32(_mm256_div_pd(_mm256_cvtepi32_pd(_mm256_extracti128_si256(a, 1)),
                                                           _mm256_cvtepi32_pd(_mm256_extracti128_si256(b, 1))));
    return _mm256_inserti128_si256(_mm256_castsi128_si256(low), high, 1);
}

inline void StoreWords(int16_t* p, I v) {
    // The pack works within 128-bit halves and leaves lanes 0-3, 0-3, 4-7, 4-7 as four 64-bit
    // groups. 0x08 brings groups 0 and 2 together in the low half, which is all that is stored.
    const __m256i packed = _mm256_permute4x64_epi64(_mm256_packs_epi32(v, v), 0x08);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm256_castsi256_si128(packed));
}

// The scale of 4 makes the index count int32 elements; GatherWords uses 1 because its offsets are
// already bytes.
inline I Gather(const int32_t* table, I index) { return _mm256_i32gather_epi32(table, index, 4); }
// The 32-bit words at base + byteOffset of each lane.
inline I GatherWords(const uint8_t* base, I byteOffset) {
    return _mm256_i32gather_epi32(reinterpret_cast<const int*>(base), byteOffset, 1);
}
// kL32 bytes, one to a lane.
inline I LoadBytesToLanes(const uint8_t* p) {
    // Only eight bytes are read, so nothing after the last lane's byte has to be readable.
    return _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)));
}

inline DV DLoadInt32(const int32_t* p) {
    return _mm256_cvtepi32_pd(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
}
inline DV DSet1(double v) { return _mm256_set1_pd(v); }
inline DV DAdd(DV a, DV b) { return _mm256_add_pd(a, b); }
inline DV DSub(DV a, DV b) { return _mm256_sub_pd(a, b); }
inline DV DMul(DV a, DV b) { return _mm256_mul_pd(a, b); }
inline DV DDiv(DV a, DV b) { return _mm256_div_pd(a, b); }
inline DV DSqrt(DV a) { return _mm256_sqrt_pd(a); }
inline DV DClamp(DV v, DV low, DV high) {
    // The ordered comparisons are false for a NaN, which therefore passes through both steps
    // unchanged. The upper limit is tested on the result of the lower one, so it wins if the
    // limits cross.
    v = _mm256_blendv_pd(v, low, _mm256_cmp_pd(v, low, _CMP_LT_OQ));
    return _mm256_blendv_pd(v, high, _mm256_cmp_pd(v, high, _CMP_GT_OQ));
}
inline void DStore(double* p, DV v) { _mm256_storeu_pd(p, v); }
inline DV DLoad(const double* p) { return _mm256_loadu_pd(p); }
inline void DStoreTruncInt32(int32_t* p, DV v) {
    // Writes four int32 values, dropping the fraction: -2.7 becomes -2.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm256_cvttpd_epi32(v));
}
