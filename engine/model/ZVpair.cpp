/*
 * Turns the tracking groups of a pair and of a model pair into tracking offsets, and uses them to
 * narrow the pair's allowed value interval. combined_tracking and custom_tracking reduce a couple
 * of groups to one tracking amount, and pair_tracking_correction subtracts two such amounts.
 * adjust_values passes those offsets to the graph comparison and derives a lower bound C, an upper
 * bound E and two estimates from it. It then either narrows value_min and value_max, or queues the
 * bounds in `across` for apply_bounds_across to fold in by median. settle_crossed_bounds picks a
 * value once the bounds have crossed.
 */
#include "engine/model/ZVpair.h"

#include "engine/model/ZVmodelpair.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace {

// Offsets that make a comparison unusable: the model sits in more custom groups than the pair.
constexpr double kUnusable = 214748368.0;

struct Groups {
    int lo, hi;
};

// Orders the couple so that callers treat (g, h) and (h, g) alike.
Groups ordered(int g, int h) { return {std::min(g, h), std::max(g, h)}; }

// The int16 cast brings back a negative group from its 16 bits.
std::int16_t low_group(ZVpacked_groups p) { return static_cast<std::int16_t>(p & 0xFFFF); }
std::int16_t high_group(ZVpacked_groups p) { return static_cast<std::int16_t>(p >> 16); }

// Counts the sides in a group of 2 or more, so (1, 3) gives 1 and (3, 4) gives 2.
int custom_sides(int g1, int g2) { return (g1 >= 2) + (g2 >= 2); }

} // namespace

// With x = 4 and y = 8, r is 2, so the result is 8 + 0.25 * 4 = 9. With x = 8 and y = 4 it is also
// 9. Values of opposite signs give r < 0 and are simply summed.
double combined_tracking(const ZVtracking &t, int g, int h) {
    const Groups a = ordered(g, h);
    if (a.lo == a.hi)
        return t.single(a.lo);
    if (a.lo == 1 || a.hi == 1)
        return static_cast<double>(t.value(a.lo)) + t.value(a.hi);
    const double x = t.value(a.lo), y = t.value(a.hi);
    // Returning here also keeps the division below from dividing by zero.
    if (x == 0)
        return y;
    const double r = y / x;
    if (r >= 1)
        return y + 0.25 * x;
    if (r > 0)
        return x + 0.25 * y;
    return x + y;
}

double custom_tracking(const ZVtracking &t, int g1, int g2) {
    const bool c1 = g1 >= 2, c2 = g2 >= 2;
    if (c1 && c2)
        return combined_tracking(t, g1, g2);
    if (c1)
        return t.value(g1);
    if (c2)
        return t.value(g2);
    return 0;
}

double pair_tracking_correction(const ZVtracking &t, ZVpacked_groups pair, ZVpacked_groups model) {
    const int g1 = low_group(pair), g2 = high_group(pair);
    const int h1 = low_group(model), h2 = high_group(model);
    // A pair in groups 0 and 1 against a model in 1 and 1 differs from it by exactly the
    // single-group value of 1.
    if (h1 == 1 && h2 == 1 && g1 + g2 == 1)
        return -t.single(1);
    if (g1 == 1 && g2 == 1 && h1 + h2 == 1)
        return t.single(1);
    Groups a = ordered(g1, g2), b = ordered(h1, h2);
    // For a pair (0, 3) and a model (1, 3), the shared custom group cancels and only combined (0,
    // 0) minus combined (1, 0) remains.
    if (a.lo + b.lo == 1 && a.hi == b.hi && a.hi >= 2)
        a.hi = b.hi = 0;
    return combined_tracking(t, a.lo, a.hi) - combined_tracking(t, b.lo, b.hi);
}

void ZVpair::update_properties_from_glyphs(const PLXlibNamespaceForZV::ZVglyph &left,
                                           const PLXlibNamespaceForZV::ZVglyph &right) {
    // Index 1 is the left glyph's right side and index 0 the right glyph's left side, because
    // those are the sides that face each other.
    left_group = left.tracking_group[1];
    right_group = right.tracking_group[0];
    depth = std::min(left.depth(), right.depth());
    // Written as !(depth > 0) so that a NaN depth also loses its kind.
    if (!(depth > 0))
        properties.set_kind(ZV_AUTOKERNED);
}

float settle_crossed_bounds(const std::vector<ZVbounds> &own, float lo, float hi) {
    if (own.empty() || !(hi < lo))
        return lo;
    std::vector<float> points{hi, lo};
    for (const ZVbounds &b : own) {
        if (b.lo > hi && b.lo < lo)
            points.push_back(b.lo);
        if (b.hi > hi && b.hi < lo)
            points.push_back(b.hi);
    }
    std::sort(points.begin(), points.end());
    auto excluded = [&own](float x) {
        std::size_t count = 0;
        for (const ZVbounds &b : own)
            count += (x < b.lo - ZV_TOLERANCE) || (x > b.hi + ZV_TOLERANCE);
        return count;
    };
    std::vector<float> best;
    // Starting above any possible count makes the first point always enter `best`, so it is never
    // empty below.
    std::size_t fewest = own.size() + 1;
    for (float x : points) {
        const std::size_t c = excluded(x);
        if (c < fewest) {
            fewest = c;
            best.clear();
        }
        if (c == fewest)
            best.push_back(x);
    }
    // For an even number of ties this takes the lower middle, so 4 ties give index 1.
    return best[(best.size() - 1) / 2];
}

void ZVpair::apply_bounds_across(const std::vector<ZVbounds> &across) {
    if (across.empty())
        return;
    // For lower bounds 1, 5 and 3, k is 1 and the descending order 5, 3, 1 gives 3. Upper bounds
    // take the k-th smallest instead.
    const std::size_t k = across.size() / 2;
    // Reused per thread, so repeated calls do not reallocate.
    thread_local std::vector<float> v;
    v.resize(across.size());
    for (std::size_t i = 0; i < across.size(); ++i)
        v[i] = across[i].lo;
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(k), v.end(),
                     std::greater<float>());
    value_min = std::max(value_min, v[k]);
    for (std::size_t i = 0; i < across.size(); ++i)
        v[i] = across[i].hi;
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(k), v.end());
    value_max = std::min(value_max, v[k]);
}

void ZVpair::adjust_values(const ZVmodelpair &model, const ZVgraph &graph,
                           const ZVtracking &tracking, std::vector<float> &estimates, bool direct,
                           std::vector<ZVbounds> *own, std::vector<ZVbounds> *across) {
    if (graph.breadths.empty() || model.graph.breadths.empty())
        return;
    const int g1 = left_group, g2 = right_group;
    const int h1 = model.left_group, h2 = model.right_group;
    double lo_off = 0, hi_off = 0;
    if (!direct) {
        // Groups that match in either order need no tracking correction.
        const bool same_groups = (g1 == h1 && g2 == h2) || (g1 == h2 && g2 == h1);
        if (!same_groups && !tracking.values.empty()) {
            // A model in more custom groups than the pair, or in a custom group the pair is not
            // in, says nothing of how loose the pair's groups are.
            const bool other_custom =
                (h1 >= 2 && h1 != g1 && h1 != g2) || (h2 >= 2 && h2 != g1 && h2 != g2);
            if (custom_sides(h1, h2) > custom_sides(g1, g2) || other_custom) {
                lo_off = -kUnusable;
                hi_off = kUnusable;
            } else {
                // How much looser the model's tracking is than the pair's: the pair may be up to
                // that much tighter than the model (or, when negative, that much looser).
                const double c = pair_tracking_correction(tracking, model.groups(), groups());
                // A positive correction only loosens the upper offset, a negative one only the
                // lower.
                if (c > 0)
                    hi_off = c;
                if (c < 0)
                    lo_off = c;
                const bool unshared =
                    h1 >= 2 ? (h1 != g1 && h1 != g2) || h2 >= 2 : h2 >= 2 && h2 != g1 && h2 != g2;
                if (unshared) {
                    // A model in a custom group the pair does not share widens the offsets.
                    const double X = custom_tracking(tracking, h1, h2);
                    const double Y = custom_tracking(tracking, g1, g2);
                    if (X > Y) {
                        hi_off = std::max(hi_off, combined_tracking(tracking, h1, h2));
                    } else if (X < Y) {
                        // With X = 2 and Y = 3, Z is 0.75. If Z's sign differs from X's, Z is
                        // zeroed.
                        double Z = 0.75 * (2 * X - Y);
                        if (X * Z < 0)
                            Z = 0;
                        double U = 0;
                        if (h1 == 1 && h2 == 1)
                            U = tracking.single(1);
                        else if (h1 == 1 || h2 == 1)
                            U = tracking.value(1);
                        lo_off = std::min(lo_off, U + Z - combined_tracking(tracking, g1, g2));
                    }
                }
            }
        }
        if (properties.kind() == ZV_MODEL) {
            if (g1 < 2 && g2 < 2 && (h1 >= 2 || h2 >= 2))
                return;
            // A correction of 1 becomes 256. When both offsets pass 150 after this scaling, the
            // model is skipped.
            if (lo_off < 0)
                lo_off *= 256;
            if (hi_off > 0)
                hi_off *= 256;
            if (lo_off < -150 && hi_off > 150)
                return;
        } else if (lo_off == -kUnusable && hi_off == kUnusable) {
            return;
        }
    }

    const auto [lo, hi, mean_lo, mean_hi] = graph.compare(model.graph, lo_off, hi_off);
    const double v = value, m = model.value, t = ZV_TOLERANCE;
    // A pair follows a model kerned tighter than itself only partly.
    float A = static_cast<float>(v - mean_hi);
    // With m = -10 and A = -5, u is about -12.78, so A becomes 5 * 0.5625 - 10 = -7.1875, only
    // part of the way toward m.
    if (m <= -t && m < A) {
        const double u = 0.7777777777777777 * m + A;
        A = static_cast<float>(u >= 0 ? u : (A - m) * 0.5625 + m);
    }
    float B = static_cast<float>(v - mean_lo);
    if (B <= -t && B < m)
        B = static_cast<float>(m >= 0 ? 0.625 * B : (B - m) * 0.625 + m);
    float C = static_cast<float>(v - hi);
    if (m <= -t && m < C) {
        const double u = 1.2857142857142856 * m + C;
        C = static_cast<float>(u >= 0 ? u : (C - m) * 0.4375 + m);
    }
    float E = static_cast<float>(v - lo);
    if (!direct) {
        if (E <= -t && E < m)
            E = static_cast<float>(m >= 0 ? 0.4375 * E : (E - m) * 0.4375 + m);
    } else if (v < 0 && v < m) {
        E = static_cast<float>(E + (std::min(m, 0.0) - v) * 1.2857142857142856);
    }
    // A model in fewer custom groups than the pair queues its bounds for the median instead of
    // narrowing the interval alone.
    if (across && custom_sides(h1, h2) < custom_sides(g1, g2)) {
        across->push_back({C, E});
    } else {
        value_min = std::max(value_min, C);
        value_max = std::min(value_max, E);
    }
    if (own)
        own->push_back({C, E});
    // When B is at or above value_max and A is at or below value_min, both estimates fall outside
    // the interval and are dropped.
    if (!direct && B >= value_max && A <= value_min)
        return; // the model adds nothing inside the interval
    estimates.push_back(A);
    estimates.push_back(B);
}
