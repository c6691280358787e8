// The width-generic vector type the kernels are written over. A kernel's algorithm is
// written once, in a file named *_vec.cc, against the names below; the build compiles
// that file once per level with the level's instruction-set flags (SSE2, SSSE3 and
// AVX2 on x86, NEON on ARM64), and each compilation puts everything in that level's
// namespace (QXJ_VEC_NS: vec_sse2, vec_ssse3, vec_avx2, vec_neon), so the forms never
// meet. simd/vec_dispatch.h declares them and picks one by the detected level.
//
// A *_vec.cc file includes this header, <cstdint>, and headers that only declare (its
// kernel's own header, simd/vec_dispatch.h): an inline function of another header
// compiled here with AVX2 flags could be the copy the linker keeps for every caller.
//
// What a level offers, all in QXJ_VEC_NS:
//   kBytes                  lanes of Bytes (16 or 32); Units has kBytes / 2
//   Bytes, Units            unsigned 8- and 16-bit lanes; Mask8, Mask16 comparison results
//   LoadBytes/StoreBytes, LoadUnits/StoreUnits    any address, whole vectors
//   SplatBytes(c), SplatUnits(u)
//   Eq(a, b), Below(a, limit), AtLeast(a, floor)  (unsigned a < limit, limit > 0; a >= floor)
//   BelowSigned(a, limit), AboveSigned(a, limit)  lanes read as signed bytes
//   NoLanes()               a Mask8 with no lane set
//   And, Or, AndNot(a, b) = a & ~b, on values and on masks of the same width; Xor
//   SubSaturate(a, b)       a - b, or 0 where b is larger (unsigned bytes)
//   Add, Sub (bytes, wrapping), ShiftRight<k> (each byte's, k from 1 to 7),
//                           ShiftRight4 (its high half-byte), Keep(m, v) (v where m), Drop(m, v)
//                           (v where not m),
//                           Select(m, yes, no)
//   Bits(m)                 one bit per lane, lane 0 lowest; Any(m); AnyHighBit(v)
//   Prev<k>(v, last)        the lanes k before each of v's, from the vector `last` before
//                           it (k from 1 to 15)
//                           and, on two halves, k = 16: the lanes a half before
//   WidenLow/WidenHigh      the first / last kBytes/2 bytes as units
//   StoreLowBytes(p, u)     the low byte of each unit (units below 0x100), kBytes/2 bytes
//   NarrowUnits(a, b)       the low bytes of a's units, then b's (units below 0x100)
//   NarrowMasks(a, b)       a's lanes, then b's, as byte lanes
//   AsUnits, AsBytes        the same bits read as the other lanes (little-endian); AsBytes
//                           of a Mask16 too, each lane's two bytes alike
//   ShiftLeft<k>, ShiftRight<k> on units
//   ZipLow/ZipHigh(a, b)    a0 b0 a1 b1 ... of the first / last kBytes/2 lanes
//   kHasLookup16, LoadTable16(p), Lookup16(t, i)   lanes below 16 looked up in 16 bytes
//                           (not on SSE2, which has no byte shuffle)
//   StorePacked(v, keep, p) the lanes whose bit is set in keep, in order, at p; returns
//                           the end of them; writes up to kBytes bytes (not on SSE2)
//   kHalves                 16-lane halves of a vector (1, or 2 on AVX2)
//   Shuffle(v, control)     each lane the lane of v that its control lane names (below
//                           16), within its own half (not on SSE2)
//   TransposeQuads(a, b, c, d)    within each half, the four-byte quads of a, b, c, d as
//                           a 4x4 matrix transposed: a then holds the first quad of each
//                           of them, b the second, and so on
//   LoadHalves(p, q)        16 bytes from p, and for the second half 16 from q (only
//                           read where there is a second half)
//   StoreHalf(p, v, h)      the 16 lanes of half h at p
//   CountBits(m)            the number of bits set in m (x86 processors of every level
//                           here need not have POPCNT)
//   All(m)                  every lane of m set; AnySet(u): a bit set in any unit
//   Select(m, yes, no)      on units too; ShiftLeft<k> on bytes too (k from 1 to 7)
//   LoadPairs(p, even, odd) 2 kBytes bytes at p: the even-numbered ones, the odd ones
//   StorePairs(p, a, b)     a0 b0 a1 b1 ... at p, 2 kBytes bytes
//   LoadTriples(p, a, b, c) 48 bytes at p: bytes 0, 3, 6 ... in a, 1, 4 ... in b, 2, 5
//                           ... in c
//   StorePackedUnits(u, keep, p)  the unit lanes whose bit is set in keep (8 bits), in
//                           order, at p; returns the end of them; writes 16 bytes
//                           (these two only at the levels of 16 lanes with a byte
//                           shuffle, SSSE3 and NEON: AVX2 hands such steps to SSSE3)
//   ZipLow/ZipHigh(a, b)    on units too
//   EndWideCode()           before a call from AVX2 code into SSSE3's (nothing elsewhere)
#ifndef QXJ_SIMD_VEC_H_
#define QXJ_SIMD_VEC_H_

#include <cstdint>

#include "simd/vec_target.h"

#if defined(QXJ_VEC_X86_128) || defined(QXJ_VEC_X86_256)
#include "simd/vec_x86.h"
#elif defined(QXJ_VEC_ARM_NEON)
#include "simd/vec_neon.h"
#endif

#endif  // QXJ_SIMD_VEC_H_
