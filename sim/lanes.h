// The lanes of the batches of pushes: as many floats as one of the target's vectors holds, and
// the few operations the batches make on them. The batches (sim/pushes.cpp) are written once over
// a lane type; what they compute with these operations, in what order and how they interleave
// it with their additions, is theirs.
//
// | lane type  | built for                     | a lane's Floats                                  |
// |------------|-------------------------------|--------------------------------------------------|
// | PlainLanes | every target                  | one float: the compiler widens the loops over    |
// |            |                               |   them to the vectors it may use                 |
// | WasmLanes  | WebAssembly with its vectors  | four floats, written out                         |
//
// What each lane type offers, beside its width (kWidth floats):
//   Floats, Words   a lane's floats, and as many 32-bit unsigned words
//   Doubles         a vector of doubles: a lane's floats widen to kDoubleVectors of them
//   Sum             a running sum of (x, y) pairs, whose x and y EndSum gives
//   Load, Store, Splat, SplatWords, Sqrt, Min, Max (of words), as their names say
//   BitsOf          the floats' bits as words
//   AnyBelow, AnyAtLeast   whether some word lies below a limit, or at or above it
//   Widen, Narrow   floats to Doubles and back, rounded to the nearest float
//   LowWords        the low 32-bit word of each double
//   StorePairs      x and y stored as (x, y) pairs
//   AddPairs        adds stored pairs to a Sum, one at a time in order
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__wasm_simd128__)
#include <wasm_simd128.h>
#endif

#include "world/vec2.h"

#define ALWAYS_INLINE inline __attribute__((always_inline))
// The same for a lambda, which takes no `inline`.
#define ALWAYS_INLINE_LAMBDA __attribute__((always_inline))
// For a loop whose additions form one chain: unrolled, clang loads every term ahead into
// registers it then spills, and the step ran a third slower than GCC's, which keeps the loop.
#if defined(__clang__)
#define KEEP_LOOP_ROLLED _Pragma("clang loop unroll(disable)")
#else
#define KEEP_LOOP_ROLLED
#endif

// Plain floats, one lane at a time. The loops over them name plain floats only: a compiler may
// not widen a loop whose values are records of two floats.
struct PlainLanes {
    static constexpr size_t kWidth = 1;
    static constexpr size_t kDoubleVectors = 1;
    using Floats = float;
    using Words = uint32_t;
    using Doubles = double;
    using Sum = Vec2;

    static ALWAYS_INLINE Floats Load(const float* from) { return *from; }
    static ALWAYS_INLINE void Store(float* to, Floats v) { *to = v; }
    static ALWAYS_INLINE Floats Splat(float v) { return v; }
    static ALWAYS_INLINE Words SplatWords(uint32_t v) { return v; }
    static ALWAYS_INLINE Floats Sqrt(Floats v) { return std::sqrt(v); }
    static ALWAYS_INLINE Words BitsOf(Floats v) {
        Words bits;
        std::memcpy(&bits, &v, sizeof bits);
        return bits;
    }
    static ALWAYS_INLINE Words Min(Words a, Words b) { return a < b ? a : b; }
    static ALWAYS_INLINE Words Max(Words a, Words b) { return a > b ? a : b; }
    static ALWAYS_INLINE bool AnyBelow(Words v, uint32_t limit) { return v < limit; }
    static ALWAYS_INLINE bool AnyAtLeast(Words v, uint32_t limit) { return v >= limit; }

    static ALWAYS_INLINE void Widen(Floats v, Doubles* wide) { wide[0] = v; }
    static ALWAYS_INLINE Floats Narrow(const Doubles* wide) { return static_cast<float>(wide[0]); }
    static ALWAYS_INLINE Words LowWords(const Doubles* wide) {
        uint64_t bits;
        std::memcpy(&bits, wide, sizeof bits);
        return static_cast<Words>(bits);
    }

    static ALWAYS_INLINE void StorePairs(float* xy, Floats x, Floats y) {
        xy[0] = x;
        xy[1] = y;
    }

    static ALWAYS_INLINE Sum StartSum(Vec2 start) { return start; }
    static ALWAYS_INLINE Vec2 EndSum(Sum sum) { return sum; }
    // The first `count` pairs at xy, without the finiteness test.
    static ALWAYS_INLINE Sum AddPairs(Sum sum, const float* xy, size_t count) {
        KEEP_LOOP_ROLLED
        for (size_t j = 0; j < count; ++j) {
            Vec2 pair;
            std::memcpy(&pair, xy + 2 * j, sizeof pair);  // one load per term
            sum = Vec2Sum(sum, pair);
        }
        return sum;
    }
};

#if defined(__wasm_simd128__)

// WebAssembly's 128-bit vectors, four lanes, written out: its compiler widens the plain loops
// with a scalar store for every float of every pair and builds each term it adds from a 64-bit
// integer load.
typedef float WasmFloats __attribute__((vector_size(16)));
typedef uint32_t WasmWords __attribute__((vector_size(16)));
typedef double WasmDoubles __attribute__((vector_size(16)));

struct WasmLanes {
    static constexpr size_t kWidth = 4;
    static constexpr size_t kDoubleVectors = 2;  // lanes 0 and 1, then 2 and 3
    using Floats = WasmFloats;
    using Words = WasmWords;
    using Doubles = WasmDoubles;
    // The sum in the two low lanes; the upper ones add zeros.
    using Sum = v128_t;

    static ALWAYS_INLINE Floats Load(const float* from) {
        return reinterpret_cast<Floats>(wasm_v128_load(from));
    }
    static ALWAYS_INLINE void Store(float* to, Floats v) {
        wasm_v128_store(to, reinterpret_cast<v128_t>(v));
    }
    static ALWAYS_INLINE Floats Splat(float v) {
        return reinterpret_cast<Floats>(wasm_f32x4_splat(v));
    }
    static ALWAYS_INLINE Words SplatWords(uint32_t v) {
        return reinterpret_cast<Words>(wasm_u32x4_splat(v));
    }
    static ALWAYS_INLINE Floats Sqrt(Floats v) {
        return reinterpret_cast<Floats>(wasm_f32x4_sqrt(reinterpret_cast<v128_t>(v)));
    }
    static ALWAYS_INLINE Words BitsOf(Floats v) { return reinterpret_cast<Words>(v); }
    static ALWAYS_INLINE Words Min(Words a, Words b) {
        return reinterpret_cast<Words>(
            wasm_u32x4_min(reinterpret_cast<v128_t>(a), reinterpret_cast<v128_t>(b)));
    }
    static ALWAYS_INLINE Words Max(Words a, Words b) {
        return reinterpret_cast<Words>(
            wasm_u32x4_max(reinterpret_cast<v128_t>(a), reinterpret_cast<v128_t>(b)));
    }
    static ALWAYS_INLINE bool AnyBelow(Words v, uint32_t limit) {
        return wasm_v128_any_true(
            wasm_u32x4_lt(reinterpret_cast<v128_t>(v), wasm_u32x4_splat(limit)));
    }
    static ALWAYS_INLINE bool AnyAtLeast(Words v, uint32_t limit) {
        return wasm_v128_any_true(
            wasm_u32x4_ge(reinterpret_cast<v128_t>(v), wasm_u32x4_splat(limit)));
    }

    static ALWAYS_INLINE void Widen(Floats v, Doubles* wide) {
        const v128_t all = reinterpret_cast<v128_t>(v);
        wide[0] = reinterpret_cast<Doubles>(wasm_f64x2_promote_low_f32x4(all));
        wide[1] = reinterpret_cast<Doubles>(
            wasm_f64x2_promote_low_f32x4(wasm_i32x4_shuffle(all, all, 2, 3, 2, 3)));
    }
    static ALWAYS_INLINE Floats Narrow(const Doubles* wide) {
        return reinterpret_cast<Floats>(wasm_i32x4_shuffle(
            wasm_f32x4_demote_f64x2_zero(reinterpret_cast<v128_t>(wide[0])),
            wasm_f32x4_demote_f64x2_zero(reinterpret_cast<v128_t>(wide[1])), 0, 1, 4, 5));
    }
    static ALWAYS_INLINE Words LowWords(const Doubles* wide) {
        return reinterpret_cast<Words>(wasm_i32x4_shuffle(
            reinterpret_cast<v128_t>(wide[0]), reinterpret_cast<v128_t>(wide[1]), 0, 2, 4, 6));
    }

    static ALWAYS_INLINE void StorePairs(float* xy, Floats x, Floats y) {
        const v128_t xv = reinterpret_cast<v128_t>(x);
        const v128_t yv = reinterpret_cast<v128_t>(y);
        wasm_v128_store(xy, wasm_i32x4_shuffle(xv, yv, 0, 4, 1, 5));
        wasm_v128_store(xy + kWidth, wasm_i32x4_shuffle(xv, yv, 2, 6, 3, 7));
    }

    static ALWAYS_INLINE Sum StartSum(Vec2 start) {
        return wasm_f32x4_make(start.x, start.y, 0, 0);
    }
    static ALWAYS_INLINE Vec2 EndSum(Sum sum) {
        return Vec2{wasm_f32x4_extract_lane(sum, 0), wasm_f32x4_extract_lane(sum, 1)};
    }
    // Each pair one 64-bit load.
    static ALWAYS_INLINE Sum AddPairs(Sum sum, const float* xy, size_t count) {
        for (size_t j = 0; j < count; ++j) {
            sum = wasm_f32x4_add(sum, wasm_v128_load64_zero(xy + 2 * j));
        }
        return sum;
    }
};

#endif
