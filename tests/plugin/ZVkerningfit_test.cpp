// The size limit: what flat kerning weighs, the limit read from the window's field, and which
// entries go so that a master's kerning fits.
#include "plugin/ZVkerningfit.h"

#include "kerning_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <tuple>

namespace {

using zvtest::target;

std::vector<ZVglyph_pair> pairs(const std::vector<ZVkerningentry> &entries) {
    std::vector<ZVglyph_pair> out;
    for (const ZVkerningentry &e : entries)
        out.push_back(e.pair);
    return out;
}

} // namespace

TEST(KerningFit, FlatEntriesWeighFrequencyTimesValue) {
    ZVkerningtarget kept_zero = target(1, 2, 0, 7);
    kept_zero.keeps_zero = true;
    const ZVwrittenkerning w = flat_kerning({target(3, 1, -20, 4), target(1, 3, 0, 9), kept_zero,
                                             target(1, 4, 15, ZV_UNKNOWN_FREQUENCY),
                                             target(2, 1, -6, ZV_COMPOSITES_USER_FREQUENCY)});
    // Sorted by pair; the zero that is not kept is not written.
    ASSERT_EQ(pairs(w.glyph_entries), (std::vector<ZVglyph_pair>{{1, 2}, {1, 4}, {2, 1}, {3, 1}}));
    const std::int64_t weights[] = {0, 15, 6, 80};
    const bool never[] = {false, false, true, false};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(w.glyph_entries[i].weight, weights[i]) << i;
        EXPECT_EQ(w.glyph_entries[i].never_dropped, never[i]) << i;
    }
    EXPECT_TRUE(w.class_entries.empty());
}

TEST(KerningFit, LimitFromTheField) {
    const std::pair<double, std::size_t> cases[] = {
        {1.5, 1500}, {120.25, 120250}, {0.0004, 1}, {0, 0}, {-3, 0}, {NAN, 0}, {INFINITY, 0},
    };
    for (const auto &[field, bytes] : cases)
        EXPECT_EQ(kerning_size_limit(field), bytes) << field;
}

TEST(KerningFit, DropsTheLightestEntriesUntilTheKerningFits) {
    // Forty first glyphs with one pair each, weighing l × frequency: 1, 2, 6 (l = 3, frequency 2),
    // 4, 5, 6 (l = 6), 7, … so that l = 6 goes before l = 3 (the lower frequency first).
    std::vector<ZVkerningtarget> targets;
    for (std::uint16_t l = 1; l <= 40; ++l)
        targets.push_back(target(l, 50, -static_cast<std::int32_t>(l), l == 3 ? 2 : 1));
    targets.push_back(target(41, 50, -1, 1, true)); // light but never dropped
    const ZVglyphorder order = zvtest::numbered_glyphs(60);
    const ZVkerninggroups none;
    const ZVwrittenkerning flat = flat_kerning(targets);
    const std::size_t whole = kerning_size(flat, none, order).bytes;

    const ZVkerningfit unlimited = fit_kerning_size(flat, none, order, 0, 0);
    EXPECT_TRUE(unlimited.dropped.empty());
    EXPECT_EQ(unlimited.size.bytes, whole);
    EXPECT_TRUE(fit_kerning_size(flat, none, order, whole, 0).dropped.empty());

    const std::size_t limit = whole - 60;
    const ZVkerningfit fit = fit_kerning_size(flat, none, order, limit, 0);
    EXPECT_FALSE(fit.over_limit);
    EXPECT_LE(fit.size.bytes, limit);
    EXPECT_EQ(fit.size.bytes, kerning_size(fit.kept, none, order).bytes);
    const std::vector<ZVglyph_pair> lightest{{1, 50}, {2, 50}, {4, 50}, {5, 50}, {6, 50},
                                             {3, 50}, {7, 50}, {8, 50}, {9, 50}, {10, 50}};
    ASSERT_GE(fit.dropped.size(), 6u);
    ASSERT_LE(fit.dropped.size(), lightest.size());
    EXPECT_EQ(pairs(fit.dropped),
              std::vector<ZVglyph_pair>(lightest.begin(), lightest.begin() + fit.dropped.size()));
    EXPECT_EQ(fit.kept.glyph_entries.size() + fit.dropped.size(), flat.glyph_entries.size());
    // One entry fewer would not fit.
    ZVwrittenkerning shorter = fit.kept;
    shorter.glyph_entries.push_back(fit.dropped.back());
    EXPECT_GT(kerning_size(shorter, none, order).bytes, limit);
}

TEST(KerningFit, WhatNeverGoesIsWrittenEvenOverTheLimit) {
    ZVkerninggroups groups;
    groups.right_sides = {{"g1", {1, 2}}};
    groups.left_sides = {{"g5", {5, 6}}};
    groups.right_side_of = {-1, 0, 0, -1, -1, -1, -1, -1};
    groups.left_side_of = {-1, -1, -1, -1, -1, 0, 0, -1};
    const ZVwrittenkerning grouped =
        grouped_kerning({target(1, 5, -30, 3), target(2, 5, -30, 3), target(2, 6, -10, 1),
                         target(1, 7, -12, 1), target(3, 7, -9, 1, true)},
                        groups);
    const ZVkerningfit fit = fit_kerning_size(grouped, groups, zvtest::numbered_glyphs(8), 50, 2);
    EXPECT_TRUE(fit.over_limit);
    EXPECT_GT(fit.size.bytes, 50u);
    // The ungrouped pair goes first (12 on 4 bytes), then the class pair (30 × 6 on its cell and
    // its exception, 20 from its value, which could not go before it); then that exception (10)
    // and the pairs it gave (30 × 3 each) go on their own.
    EXPECT_EQ(pairs(fit.dropped), (std::vector<ZVglyph_pair>{{1, 7}, {2, 6}, {1, 5}, {2, 5}}));
    EXPECT_EQ(pairs(fit.kept.glyph_entries), (std::vector<ZVglyph_pair>{{3, 7}}));
    EXPECT_TRUE(fit.kept.class_entries.empty());
    ASSERT_EQ(fit.dropped_classes.size(), 1u);
    EXPECT_EQ(fit.dropped_classes[0].value, -30);
}

namespace {

/// Ten right-side groups (glyphs 0–19, two each) and ten left-side groups (glyphs 20–39).
ZVkerninggroups tenByTen() {
    ZVkerninggroups g;
    g.right_side_of.assign(50, -1);
    g.left_side_of.assign(50, -1);
    for (std::uint16_t i = 0; i < 10; ++i) {
        const auto l = static_cast<std::uint16_t>(2 * i), r = static_cast<std::uint16_t>(20 + 2 * i);
        g.right_sides.push_back({"g" + std::to_string(l), {l, static_cast<std::uint16_t>(l + 1)}});
        g.left_sides.push_back({"g" + std::to_string(r), {r, static_cast<std::uint16_t>(r + 1)}});
        g.right_side_of[l] = g.right_side_of[l + 1] = i;
        g.left_side_of[r] = g.left_side_of[r + 1] = i;
    }
    return g;
}

} // namespace

// Class pairs compete with glyph pairs: at a limit that the class pairs alone exceed, the weak
// rare class pairs go and a strong frequent glyph pair stays. A class value never reaches a pair
// further than the tolerance from it without a glyph entry, and what the designer set under a
// class pair that goes is written as a glyph pair.
TEST(KerningFit, TheLeastImportantGoFirstClassPairsAndGlyphPairsAlike) {
    const ZVkerninggroups groups = tenByTen();
    const ZVglyphorder order = zvtest::numbered_glyphs(50);
    std::vector<ZVkerningtarget> targets;
    // Every group pair kerned -5 on two rare pairs; the first one -80 on frequent pairs.
    for (std::uint16_t i = 0; i < 10; ++i)
        for (std::uint16_t j = 0; j < 10; ++j) {
            const bool strong = i == 0 && j == 0;
            const auto l = static_cast<std::uint16_t>(2 * i), r = static_cast<std::uint16_t>(20 + 2 * j);
            targets.push_back(target(l, r, strong ? -80 : -5, strong ? 500 : 1));
            targets.push_back(target(static_cast<std::uint16_t>(l + 1), r, strong ? -80 : -5,
                                     strong ? 500 : 1,
                                     i == 1 && j == 1)); // one a model
        }
    // Under the strong class pair: a rare pair far from its value, a rare one near it.
    targets.push_back(target(0, 21, 0, 1));
    targets.push_back(target(1, 21, -76, 1));
    // A strong frequent pair of two ungrouped glyphs.
    targets.push_back(target(40, 41, -150, 1000));
    std::sort(targets.begin(), targets.end(),
              [](const ZVkerningtarget &a, const ZVkerningtarget &b) { return a.pair < b.pair; });
    const ZVwrittenkerning grouped = grouped_kerning(targets, groups);
    ASSERT_EQ(grouped.class_entries.size(), 100u);
    // The class pairs alone take more than the limit: the strong class pair, its far exception,
    // the model and the strong glyph pair take less.
    ZVwrittenkerning classes_alone;
    classes_alone.class_entries = grouped.class_entries;
    ZVwrittenkerning wanted;
    wanted.class_entries = {grouped.class_entries[0]};
    wanted.glyph_entries = {grouped.glyph_entries[0]};
    for (const ZVkerningentry &e : grouped.class_given)
        if (e.never_dropped)
            wanted.glyph_entries.push_back(e);
    wanted.glyph_entries.push_back(grouped.glyph_entries.back());
    ASSERT_EQ(wanted.glyph_entries.front().pair, ZVglyph_pair(0, 21));
    ASSERT_EQ(wanted.glyph_entries.back().pair, ZVglyph_pair(40, 41));
    const std::size_t limit = kerning_size(wanted, groups, order).bytes + 4;
    ASSERT_GT(kerning_size(classes_alone, groups, order).bytes, limit);

    const ZVkerningfit fit = fit_kerning_size(grouped, groups, order, limit, 8);
    EXPECT_FALSE(fit.over_limit);
    EXPECT_LE(fit.size.bytes, limit);
    EXPECT_EQ(fit.size.bytes, kerning_size(fit.kept, groups, order).bytes);
    ASSERT_FALSE(fit.kept.class_entries.empty());
    EXPECT_EQ(fit.kept.class_entries[0].value, -80);
    EXPECT_GE(fit.dropped_classes.size(), 95u);
    const auto written = [&](ZVglyph_pair p) {
        return std::any_of(fit.kept.glyph_entries.begin(), fit.kept.glyph_entries.end(),
                           [&](const ZVkerningentry &e) { return e.pair == p; });
    };
    EXPECT_TRUE(written({40, 41}));
    EXPECT_TRUE(written({0, 21}));  // far: the class value may not reach it
    EXPECT_FALSE(written({1, 21})); // near: left to the class value
    EXPECT_TRUE(written({3, 22}));  // the model, its class pair gone
    // What went is what the pairs lost: the near pair its 4, the others their whole value.
    for (const ZVkerningentry &e : fit.dropped)
        EXPECT_EQ(e.weight, e.frequency * (e.pair == ZVglyph_pair(1, 21) ? 4 : std::abs(e.value)))
            << e.pair.first << " " << e.pair.second;
    // Each kept class pair covers four pairs, two with targets (four under the strong one).
    EXPECT_EQ(fit.kept.untargeted_pairs, 2 * (fit.kept.class_entries.size() - 1));
}

// A class pair dropped while its two classes stay in use takes no room: it is written again.
TEST(KerningFit, AClassPairThatSavesNoRoomStays) {
    const ZVkerninggroups groups = tenByTen();
    const ZVglyphorder order = zvtest::numbered_glyphs(50);
    // Group pairs (0, 0), (0, 1), (1, 0) strong, (1, 1) weak: rows 0 and 1 and columns 0 and 1
    // stay in use whatever becomes of (1, 1). Many lighter glyph pairs must go.
    std::vector<ZVkerningtarget> targets;
    for (const auto &[i, j, v, f] : {std::tuple{0, 0, -60, 400}, {0, 1, -50, 400},
                                     {1, 0, -40, 400}, {1, 1, -3, 1}})
        for (std::uint16_t k = 0; k < 2; ++k)
            targets.push_back(target(static_cast<std::uint16_t>(2 * i + k),
                                     static_cast<std::uint16_t>(20 + 2 * j), v,
                                     static_cast<std::uint16_t>(f)));
    for (std::uint16_t r = 0; r < 40; ++r)
        targets.push_back(target(40, r, -10 - r, 5));
    std::sort(targets.begin(), targets.end(),
              [](const ZVkerningtarget &a, const ZVkerningtarget &b) { return a.pair < b.pair; });
    const ZVwrittenkerning grouped = grouped_kerning(targets, groups);
    ASSERT_EQ(grouped.class_entries.size(), 4u);
    const std::size_t limit = kerning_size(grouped, groups, order).bytes - 40;
    const ZVkerningfit fit = fit_kerning_size(grouped, groups, order, limit, 8);
    EXPECT_FALSE(fit.over_limit);
    EXPECT_LE(fit.size.bytes, limit);
    EXPECT_EQ(fit.kept.class_entries.size(), 4u);
    EXPECT_TRUE(fit.dropped_classes.empty());
    EXPECT_GT(fit.dropped.size(), 0u);
    for (const ZVkerningentry &e : fit.dropped)
        EXPECT_EQ(e.pair.first, 40u);
}
