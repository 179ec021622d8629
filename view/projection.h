#pragma once
// The perspective projection of a star onto the view and its culling.
#include "view/stargroup.h"
#include "view/truncation.h"

#include <climits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

struct ProjectedStar {
    int sx, sy;  // screen point
    int radius;  // size x k x k, truncated
    bool isNear; // drawn in perspective at scale 1 or larger
    double k;    // scale: focal distance / z in perspective, else 1
};

// Projects `p` about the origin (cx, cy). False when the star is not drawn: in perspective at z <= 0, or in
// perspective at a scale k not below both cx and cy (closer than the focal distance over half the window).
// Always inline: a
// paint projects every star, and a call per star costs as much as the projection.
#if defined(__GNUC__)
#define SKYGLASS_ALWAYS_INLINE inline __attribute__((always_inline))
#define SKYGLASS_NOINLINE __attribute__((noinline))
#define SKYGLASS_ALWAYS_INLINE_LAMBDA __attribute__((always_inline))
#else
#define SKYGLASS_ALWAYS_INLINE_LAMBDA
#define SKYGLASS_ALWAYS_INLINE inline
#define SKYGLASS_NOINLINE
#endif
SKYGLASS_ALWAYS_INLINE bool ProjectStar(const StarPoint &p, double focalDistance, int cx, int cy, int size,
                                        bool perspective, ProjectedStar &out) {
    if (perspective && !(p.z > 0))
        return false;
    const double k = perspective ? focalDistance / p.z : 1.0;
    // Too close to the viewer: only a perspective drawing has a viewer. A flat drawing (the splash, dotted text)
    // keeps scale 1 whatever its origin, and its points outside the window are left to the clip rectangle.
    if (perspective && k >= cx && k >= cy)
        return false;
    out.k = k;
    out.radius = TruncateToInt(size * k * k);
    out.isNear = perspective && k >= 1;
    out.sx = TruncateToInt(cx + k * p.x);
    out.sy = TruncateToInt(cy + k * p.y);
    return true;
}

// Two stars projected at once in perspective, as ProjectStar and ShadeLevel would, but without saturation: a
// value beyond the int range (or NaN) is INT_MIN, which ProjectStar never gives for a value in range. `drawn`
// has bit j set when star j passes ProjectStar's culling; `farBits` when it is not near (k < 1; not for NaN). Lanes:
// screen holds x and y of star 0, then of star 1; levels the radius of each, then the shade level of each.
struct StarPair {
    int drawn, farBits;
    int screen[4];
    int levels[4];
};

// Projects pairs of stars for one drawing: the divisions and conversions of both stars are one instruction each
// (SSE2), and the drawing's values are made once. Only the culling bits are set when neither star is drawn.
class PairProjector {
  public:
    PairProjector(double focalDistance, int cx, int cy, int size)
#if defined(__SSE2__)
        : focal(_mm_set1_pd(focalDistance)), cx(_mm_set1_pd(cx)), cy(_mm_set1_pd(cy)), centre(_mm_set_pd(cy, cx)),
          size(_mm_set1_pd(size)), full(_mm_set1_pd(255.0)), one(_mm_set1_pd(1.0))
#else
        : focal(focalDistance), cx(cx), cy(cy), size(size)
#endif
    {
    }

    SKYGLASS_ALWAYS_INLINE void Project(const StarPoint &a, const StarPoint &b, StarPair &out) const {
#if defined(__SSE2__)
        const __m128d z = _mm_loadh_pd(_mm_load_sd(&a.z), &b.z);
        const __m128d k = _mm_div_pd(focal, z);
        const __m128d tooClose = _mm_and_pd(_mm_cmpge_pd(k, cx), _mm_cmpge_pd(k, cy));
        out.drawn = _mm_movemask_pd(_mm_andnot_pd(tooClose, _mm_cmpgt_pd(z, _mm_setzero_pd())));
        if (!out.drawn)
            return;
        out.farBits = _mm_movemask_pd(_mm_cmplt_pd(k, one));
        _mm_storeu_si128(
            reinterpret_cast<__m128i *>(out.screen),
            _mm_unpacklo_epi64(
                _mm_cvttpd_epi32(_mm_add_pd(centre, _mm_mul_pd(_mm_unpacklo_pd(k, k), _mm_loadu_pd(&a.x)))),
                _mm_cvttpd_epi32(_mm_add_pd(centre, _mm_mul_pd(_mm_unpackhi_pd(k, k), _mm_loadu_pd(&b.x))))));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out.levels),
                         _mm_unpacklo_epi64(_mm_cvttpd_epi32(_mm_mul_pd(_mm_mul_pd(size, k), k)),
                                            _mm_cvttpd_epi32(_mm_mul_pd(_mm_mul_pd(full, k), k))));
#else
        // The conversion instruction's rule: INT_MIN beyond the range.
        auto convert = [](double v) { return v > -2147483649.0 && v < 2147483648.0 ? static_cast<int>(v) : INT_MIN; };
        const StarPoint *const stars[2] = {&a, &b};
        out.drawn = out.farBits = 0;
        for (int j = 0; j < 2; ++j) {
            const StarPoint &p = *stars[j];
            const double k = focal / p.z;
            if (!(p.z > 0) || (k >= cx && k >= cy))
                continue;
            out.drawn |= 1 << j;
            out.farBits |= k < 1 ? 1 << j : 0;
            out.screen[2 * j] = convert(cx + k * p.x);
            out.screen[2 * j + 1] = convert(cy + k * p.y);
            out.levels[j] = convert(size * k * k);
            out.levels[2 + j] = convert(255 * k * k);
        }
#endif
    }

  private:
#if defined(__SSE2__)
    __m128d focal, cx, cy, centre, size, full, one;
#else
    double focal;
    int cx, cy, size;
#endif
};

// The grey or red level of a far star with brightness on: 255 x k x k truncated; 0 means it is not drawn.
inline int ShadeLevel(double k) { return static_cast<int>(255 * k * k); }

// In place: x and y scaled by s, z scaled by s about the plane at `depth` (the paste preview's zoom).
void ScalePaste(vec<StarPoint *> &stars, double s, double depth);
