/*
 * Turns scaled glyph outlines into left and right depth profiles, one record per glyph index, plus
 * tracking groups and lowercase or uppercase zone profiles. The constructor maps outlines to
 * indices, scales and rasterizes them, then derives a font-wide search width from quantiles of the
 * profile depths. It uses that width as the symmetry cap when finishing every inked glyph, and
 * stores four times it. rebuild_glyph later redoes one glyph with the same cap taken from that
 * stored width. The optional loop may run per-index bodies concurrently; each body writes only its
 * own glyph.
 */
#include "engine/geometry/ZVglyphs.h"

#include "engine/geometry/ZVrasterization.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace PLXlibNamespaceForZV {

namespace {

// Lowercase letters are zoned by the x-height, which is 225 engine units by construction.
constexpr int kLowercaseZone = 225;

// k-th smallest value with k = count x q truncated; 0 for no values.
double quantile(std::vector<double> values, double q) {
    // k is count × q truncated. For example, 10 values with q = 0.85 give k = 8, the ninth
    // smallest; q = 0.93 gives k = 9 = size - 1, the maximum. The vector is taken by value, so
    // nth_element reorders a copy.
    if (values.empty())
        return 0;
    const auto k = static_cast<std::size_t>(static_cast<unsigned>(values.size() * q));
    if (k == 0)
        return *std::min_element(values.begin(), values.end());
    if (k >= values.size() - 1)
        return *std::max_element(values.begin(), values.end());
    std::nth_element(values.begin(), values.begin() + k, values.end());
    return values[k];
}

std::int32_t saturated_int(double v) {
    constexpr double lo = std::numeric_limits<std::int32_t>::min();
    constexpr double hi = std::numeric_limits<std::int32_t>::max();
    // Written as !(v >= lo) so that NaN also saturates to the minimum.
    if (!(v >= lo))
        return std::numeric_limits<std::int32_t>::min();
    if (v > hi)
        return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(v);
}

// The deepest distance between the profile's outer slopes: the rows from the first that goes
// deeper than the row below it, up to (not including) the row below the last that comes closer.
double valley_depth(const ZVprofile &p) {
    // Worked example: depths 5,7,9,6,4 give a = 1 and b = 4. The search covers only i = 2 to 2 (a
    // itself is the starting guess), so the result is d[2] = 9.
    const auto &d = p.depths;
    const std::size_t n = d.size();
    std::size_t a = n;
    for (std::size_t i = 1; i < n; ++i)
        if (d[i] > d[i - 1]) {
            a = i;
            break;
        }
    std::size_t b = 0;
    for (std::size_t i = n; i-- > 1;)
        if (d[i] < d[i - 1]) {
            b = i;
            break;
        }
    // Without a rise followed by a later fall there is no valley, and the profile's minimum depth
    // stands in.
    if (b == 0 || a >= b - 1)
        return p.min_depth;
    std::size_t deepest = a;
    for (std::size_t i = a + 1; i < b - 1; ++i)
        if (d[i] > d[deepest])
            deepest = i;
    return d[deepest];
}

} // namespace

ZVglyphs::ZVglyphs(std::vector<PLXglyph> &outlines, const ZVglyphsinfo &info, double scale_,
                   int zone_height_, const index_loop &loop)
    : scale(scale_), zone_height(zone_height_) {
    // Runs the body through the caller's loop when one is given, otherwise serially in index
    // order.
    const auto run = [&loop](std::size_t n, const std::function<void(std::size_t)> &body) {
        if (loop)
            loop(n, body);
        else
            for (std::size_t i = 0; i < n; ++i)
                body(i);
    };
    glyphs.assign(info._id_for_index.size(), ZVglyph());

    // The outline each record is built from: of several outlines with one index, the last.
    std::vector<std::size_t> source(glyphs.size(), outlines.size());
    // The sentinel outlines.size() means no outline; outlines whose id maps to no glyph or past
    // the end are ignored.
    for (std::size_t k = 0; k < outlines.size(); ++k) {
        const std::uint16_t index = info.index_for_id(outlines[k].id);
        if (index != ZV_NO_GLYPH && index < glyphs.size())
            source[index] = k;
    }
    // Scaling changes the caller's outlines in place, and must happen before any profile is built
    // from them.
    run(outlines.size(), [&](std::size_t k) { outlines[k].scale_by(scale); });
    run(glyphs.size(), [&](std::size_t index) {
        if (source[index] == outlines.size())
            return;
        const PLXglyph &outline = outlines[source[index]];
        ZVglyph &glyph = glyphs[index];
        glyph.name = outline.name;
        if (index < info._category_for_index.size())
            glyph.category = info._category_for_index[index];
        build_profiles(glyph, outline);
        glyph.tracking_group =
            tracking_groups_for(info, static_cast<std::uint16_t>(index), glyph.category);
    });

    // Per side, the larger of the 93% valley quantile and the 85% depth quantile is taken. For
    // example, mL = 100, vL = 120, mR = 90, vR = 80 give trunc(210) × 1.25 = 262.5, stored as 262,
    // and a cap of 327.5.
    const double vL = max_x_in_valley_median(0, 0.93), mL = max_x_median(0, 0.85);
    const double vR = max_x_in_valley_median(1, 0.93), mR = max_x_median(1, 0.85);
    max_width = saturated_int(std::trunc(std::max(mL, vL) + std::max(mR, vR)) * 1.25);

    const double cap = max_width * 1.25;
    run(glyphs.size(), [&](std::size_t index) {
        if (!glyphs[index].left.empty())
            finish_glyph(glyphs[index], cap);
    });

    // With the numbers above, 262 × 4 = 1048 is kept; rebuild_glyph's 1048 × 0.3125 recovers the
    // same cap of 327.5.
    max_width = saturated_int(static_cast<double>(max_width) * 4);
}

void ZVglyphs::build_profiles(ZVglyph &glyph, const PLXglyph &outline) {
    // An outline scale of 0 counts as 1, and without masters the width is 0. An empty raster
    // leaves both profiles empty, which later skips finishing.
    const double outline_scale = outline.scale != 0 ? outline.scale : 1.0;
    const double advance = outline.masters.empty() ? 0 : outline.masters[0].advance.x;
    glyph.width = static_cast<float>(outline_scale * advance);
    const ZVrasterization raster = outline.rasterized();
    glyph.left = ZVprofile();
    glyph.right = ZVprofile();
    if (raster.left.empty())
        return;
    glyph.left.set_depths(raster.left, raster.offset);
    glyph.right.set_depths(raster.right, raster.offset);
}

std::array<std::int16_t, 2> ZVglyphs::tracking_groups_for(const ZVglyphsinfo &info,
                                                          std::uint16_t index,
                                                          const ZVglyph_category &category) {
    // Defaults come first: 1 for uppercase, lining figures, digits and currency, else 0. Figure
    // flags are tested before the digit category, so a digit marked old-style gets 0. A custom
    // group overrides a side only when it is above 1 or is the no-kerning group.
    std::int16_t group = 0;
    if (category.category == ZV_UPPERCASE)
        group = 1;
    else if (category.flags & (ZV_LNUM_SUBSTITUTE | ZV_ONUM_SOURCE))
        group = 1; // lining figure
    else if (category.flags & (ZV_LNUM_SOURCE | ZV_ONUM_SUBSTITUTE))
        group = 0; // old-style figure
    else if (category.category == ZV_DIGIT || category.category == ZV_CURRENCY)
        group = 1;
    std::array<std::int16_t, 2> groups{group, group};
    for (int side = 0; side < 2; ++side) {
        const std::int16_t custom = info.tracking_group(index, side);
        if (custom > 1 || custom == ZV_NO_KERNING_GROUP)
            groups[side] = custom;
    }
    return groups;
}

void ZVglyphs::finish_glyph(ZVglyph &glyph, double symmetry_cap) const {
    // Zone profiles are built before finalize, so they are copied from the unfinalized side
    // profiles and then finalized themselves.
    glyph.symmetric = side_profile_difference(glyph.left, glyph.right, symmetry_cap) < 1.25;
    build_zone_profiles(glyph);
    glyph.left.finalize();
    glyph.right.finalize();
    glyph.left_zone.finalize();
    glyph.right_zone.finalize();
}

void ZVglyphs::build_zone_profiles(ZVglyph &glyph) const {
    glyph.left_zone = ZVprofile();
    glyph.right_zone = ZVprofile();
    int zone;
    if (glyph.category.category == ZV_LOWERCASE)
        zone = kLowercaseZone;
    else if (glyph.category.category == ZV_UPPERCASE)
        zone = zone_height;
    else
        return;
    // An inked row outside 0..zone gets its depth increased by its distance outside. For example,
    // a lowercase row at y = 230 with depth 40 becomes 45, and one at y = -3 gains 3. A side with
    // no such row keeps an empty zone profile, as do categories other than lowercase and
    // uppercase.
    for (int side = 0; side < 2; ++side) {
        ZVprofile copy = glyph.profile(side);
        bool changed = false;
        for (std::size_t i = 0; i < copy.depths.size(); ++i) {
            double &d = copy.depths[i];
            if (d == ZV_NO_INK)
                continue;
            const std::int64_t y = copy.first_row + static_cast<std::int64_t>(i);
            if (y <= -1)
                d += static_cast<double>(-y);
            else if (y > zone)
                d += static_cast<double>(y - zone);
            else
                continue;
            changed = true;
            copy.max_depth = std::max(copy.max_depth, d);
        }
        if (changed)
            (side == 0 ? glyph.left_zone : glyph.right_zone) = std::move(copy);
    }
}

void ZVglyphs::rebuild_glyph(std::uint16_t index, const PLXglyph &outline) {
    // Indices past the end are ignored. Symmetry and zones are reset first, so an outline without
    // ink leaves them cleared rather than stale.
    if (index >= glyphs.size())
        return;
    ZVglyph &glyph = glyphs[index];
    build_profiles(glyph, outline);
    glyph.symmetric = false;
    glyph.left_zone = ZVprofile();
    glyph.right_zone = ZVprofile();
    // The stored search width is four times the one the symmetry cap was taken from.
    if (!glyph.left.empty())
        finish_glyph(glyph, max_width * 0.3125);
}

double ZVglyphs::max_x_median(signed char side, double q) const {
    std::vector<double> values;
    values.reserve(glyphs.size());
    // Only glyphs with ink on that side: a blank glyph (a space, an empty unencoded glyph) says
    // nothing about how deep the sides of a font are, and counted as a marker it pulled the
    // quantile down, so that adding blank glyphs shrank the search width and moved the kerning.
    for (const auto &glyph : glyphs) {
        const ZVprofile &p = glyph.profile(side);
        if (!p.empty())
            values.push_back(std::min<double>(glyph.width, p.max_depth));
    }
    return quantile(std::move(values), q);
}

double ZVglyphs::max_x_in_valley_median(signed char side, double q) const {
    std::vector<double> values;
    values.reserve(glyphs.size());
    for (const auto &glyph : glyphs) {
        const ZVprofile &p = glyph.profile(side);
        if (p.empty())
            continue;
        const double v = valley_depth(p);
        // Valleys reported as no ink are left out of the quantile.
        if (v != ZV_NO_INK)
            values.push_back(v);
    }
    return quantile(std::move(values), q);
}

} // namespace PLXlibNamespaceForZV
