// The vector vocabulary of the kernels on AVX-512 (F, BW, VL, VNNI): 512-bit
// registers, sixteen int32 or thirty-two int16 lanes, eight doubles, lane
// masks in mask registers. Included inside an anonymous namespace by
// simd_avx512.cpp only (see simd_vector_sse2.h for the contract of each
// name). The intrinsics header is included by that file, outside the
// namespace.

using I = __m512i;
using M = __mmask16;
using DV = __m512d;

constexpr int kL32 = 16;
// StorePairSums writes this many int32 sums, as two vectors of kL32.
constexpr int kL16 = 32;
constexpr int kLD = 8;
constexpr bool kHasGather = true;

inline I Zero() { return _mm512_setzero_si512(); }
inline I Set1(int32_t v) { return _mm512_set1_epi32(v); }
inline I Load(const void* p) { return _mm512_loadu_si512(p); }
inline void Store(void* p, I v) { _mm512_storeu_si512(p, v); }
inline I LoadBytesToWords(const uint8_t* p) {
    // Reads 32 bytes, twice what the AVX2 form does, so the readable margin after a row has to
    // suit this width.
    return _mm512_cvtepu8_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)));
}

inline I Add(I a, I b) { return _mm512_add_epi32(a, b); }
inline I Sub(I a, I b) { return _mm512_sub_epi32(a, b); }
inline I Add16(I a, I b) { return _mm512_add_epi16(a, b); }
inline I And(I a, I b) { return _mm512_and_si512(a, b); }
inline I Or(I a, I b) { return _mm512_or_si512(a, b); }
template <int n> inline I ShiftRightArith(I a) { return _mm512_srai_epi32(a, n); }
// Fills with zeros from the top, so a negative lane turns into a large positive one: -1 shifted by
// 28 gives 15.
template <int n> inline I ShiftRightLogical(I a) { return _mm512_srli_epi32(a, n); }
template <int n> inline I ShiftLeft(I a) { return _mm512_slli_epi32(a, n); }

// Comparisons yield one bit per int32 lane, not a vector, so their results go through MaskOr,
// MaskAnd, AnyLane and Select and cannot be given to And or Or.
inline M CmpGt(I a, I b) { return _mm512_cmpgt_epi32_mask(a, b); }
inline M CmpLt(I a, I b) { return _mm512_cmplt_epi32_mask(a, b); }
inline M CmpEq(I a, I b) { return _mm512_cmpeq_epi32_mask(a, b); }
// The operators promote the 16-bit masks to int; the cast brings the result back to M.
inline M MaskOr(M a, M b) { return M(a | b); }
inline M MaskAnd(M a, M b) { return M(a & b); }
inline bool AnyLane(M m) { return m != 0; }
// A set bit picks the last operand, so a stands there: mask 0x0001 takes lane 0 from a and the
// other fifteen from b.
inline I Select(M m, I a, I b) { return _mm512_mask_blend_epi32(m, b, a); }

inline I Min(I a, I b) { return _mm512_min_epi32(a, b); }
inline I Max(I a, I b) { return _mm512_max_epi32(a, b); }
inline void MinMax(I a, I b, I& low, I& high) {
    low = Min(a, b);
    high = Max(a, b);
}
inline I Abs(I a) { return _mm512_abs_epi32(a); }
inline I MulLo(I a, I b) { return _mm512_mullo_epi32(a, b); }

// Interleaves the int16 lanes as a0, b0, a1, b1 and so on, which puts the two samples of one pixel
// side by side for DotAdd16 to weight and sum in one int32 lane.
inline I UnpackLo16(I a, I b) { return _mm512_unpacklo_epi16(a, b); }
inline I UnpackHi16(I a, I b) { return _mm512_unpackhi_epi16(a, b); }
// One VNNI instruction multiplies, sums the pair and accumulates. This is the form that wraps, not
// the saturating one, so it agrees with the separate multiply and add of the other instruction
// sets even on overflow.
inline I DotAdd16(I acc, I a, I b) { return _mm512_dpwssd_epi32(acc, a, b); }
// Unpacking works within 128-bit quarters: lo holds pixels 0-3, 8-11, 16-19
// and 24-27, hi the four-pixel groups between them.
inline void StorePairSums(int32_t* out, I lo, I hi) {
    // Indices 0-7 name the 64-bit groups of lo and 8-15 those of hi. Two groups make four pixels,
    // so 0, 1, 8, 9 gives pixels 0-3 from lo, then 4-7 from hi, and the rest of this row gives
    // 8-15.
    const I first = _mm512_setr_epi64(0, 1, 8, 9, 2, 3, 10, 11);
    // The same pattern over the upper two quarters, for pixels 16-31.
    const I second = _mm512_setr_epi64(4, 5, 12, 13, 6, 7, 14, 15);
    Store(out, _mm512_permutex2var_epi64(lo, first, hi));
    Store(out + kL32, _mm512_permutex2var_epi64(lo, second, hi));
}

inline I DivSmall(I a, I b) {
    // Single precision divides all sixteen lanes at once, but int32 values beyond 2^24 may be
    // rounded on conversion; DivExact is for those.
    return _mm512_cvttps_epi32(_mm512_div_ps(_mm512_cvtepi32_ps(a), _mm512_cvtepi32_ps(b)));
}
inline I DivExact(I a, I b) {
    const __m256i low = _mm512_cvttpd_epi32(_mm512_div_pd(_mm512_cvtepi32_pd(_mm512_castsi512_si256(a)),
                                                          _mm512_cvtepi32_pd(_mm512_castsi512_si256(b))));
    const __m256i high = _mm512_cvttpd_epi32(_mm512_div_pd(_mm512_cvtepi32_pd(_mm512_extracti64x4_epi64(a, 1)),
                                                           _mm512_cvtepi32_pd(_mm512_extracti64x4_epi64(b, 1))));
    // The cast leaves the upper 256 bits undefined, and the insertion fills them with the
    // quotients of lanes 8-15.
    return _mm512_inserti64x4(_mm512_castsi256_si512(low), high, 1);
}

inline void StoreWords(int16_t* p, I v) {
    // Narrows in lane order, so the rearranging that the AVX2 pack needs falls away. Like that
    // pack it saturates: 40000 would be stored as 32767.
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), _mm512_cvtsepi32_epi16(v));
}

// This intrinsic takes the index before the table, the reverse of the AVX2 one. Indices are signed
// and unchecked.
inline I Gather(const int32_t* table, I index) { return _mm512_i32gather_epi32(index, table, 4); }
// The 32-bit words at base + byteOffset of each lane.
inline I GatherWords(const uint8_t* base, I byteOffset) { return _mm512_i32gather_epi32(byteOffset, base, 1); }
// kL32 bytes, one to a lane.
inline I LoadBytesToLanes(const uint8_t* p) {
    // Reads sixteen bytes and widens them without sign.
    return _mm512_cvtepu8_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
}

inline DV DLoadInt32(const int32_t* p) {
    return _mm512_cvtepi32_pd(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)));
}
inline DV DSet1(double v) { return _mm512_set1_pd(v); }
inline DV DAdd(DV a, DV b) { return _mm512_add_pd(a, b); }
inline DV DSub(DV a, DV b) { return _mm512_sub_pd(a, b); }
inline DV DMul(DV a, DV b) { return _mm512_mul_pd(a, b); }
inline DV DDiv(DV a, DV b) { return _mm512_div_pd(a, b); }
inline DV DSqrt(DV a) { return _mm512_sqrt_pd(a); }
inline DV DClamp(DV v, DV low, DV high) {
    // The mask blend keeps v where the bit is clear. A NaN compares false and is kept, as in the
    // other forms, and the second line works on the already raised value.
    v = _mm512_mask_blend_pd(_mm512_cmp_pd_mask(v, low, _CMP_LT_OQ), v, low);
    return _mm512_mask_blend_pd(_mm512_cmp_pd_mask(v, high, _CMP_GT_OQ), v, high);
}
inline void DStore(double* p, DV v) { _mm512_storeu_pd(p, v); }
inline DV DLoad(const double* p) { return _mm512_loadu_pd(p); }
inline void DStoreTruncInt32(int32_t* p, DV v) {
    // Writes eight int32 values, 32 bytes, rounding towards zero whatever rounding mode is set.
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), _mm512_cvttpd_epi32(v));
}
