/*
 * Checks how a pair's tracking and its comparison with model pairs set its value bounds. Every
 * test builds its tracking table from tracking(), whose values and singles vectors are indexed by
 * group number. Model pairs come from model(), which measures a demo glyph pair and mixes it with
 * test_mix(). The adjust_values tests give a ZVpair wide or absent bounds, run it against one or
 * more models and check how value_min, value_max, the estimates and the optional own and aside
 * bound lists change. The last tests call apply_bounds_across and settle_crossed_bounds directly.
 */
#include "model_fixture.h"

#include <gtest/gtest.h>

using zvtest::demo_glyphs;
using zvtest::test_mix;

namespace {

// As the cases below read it, group 0 adds nothing, and a pair whose two sides share group 2 takes
// singles[2] = -9 instead of values[2] = -6.
ZVtracking tracking() {
    ZVtracking t;
    t.values = {0, 4, -6, 8, 2};
    t.singles = {0, 5, -9, 12, 3};
    return t;
}

// Groups default to 0, so model("n", "o", -5) is a plain model and the last two arguments place a
// model in custom groups.
ZVmodelpair model(const char *l, const char *r, float value, std::int16_t g1 = 0,
                  std::int16_t g2 = 0) {
    ZVsourcepair sp = demo_glyphs().source_pair(l, r, value);
    sp.left_group = g1;
    sp.right_group = g2;
    return ZVmodelpair(sp, test_mix());
}

} // namespace

TEST(PairTracking, CombinedTracking) {
    const ZVtracking t = tracking();
    struct Case {
        int g, h;
        double expected;
    } cases[] = {
        {2, 2, -9},    // one group on both sides: its single value
        {1, 3, 4 + 8}, // with the capitals group: both values
        {3, 1, 4 + 8},
        {0, 3, 8},            // no standard tracking
        {3, 4, 8 + 0.25 * 2}, // same sign: the larger fully, the smaller by a quarter
        {4, 3, 8 + 0.25 * 2},
        {2, 3, -6 + 8}, // opposite signs add
        {-1, 3, 8},     // No kerning reads as 0
        {7, 3, 8},      // a group beyond the table reads as 0
        {-1, -1, 0},
    };
    for (const Case &c : cases) {
        // Labels a failure with the two groups, since the cases share one loop.
        SCOPED_TRACE(testing::Message() << c.g << "," << c.h);
        EXPECT_DOUBLE_EQ(combined_tracking(t, c.g, c.h), c.expected);
    }
}

TEST(PairTracking, CorrectionBetweenPairAndModelGroups) {
    const ZVtracking t = tracking();
    struct Case {
        int g1, g2, h1, h2;
        double expected;
    } cases[] = {
        {0, 1, 1, 1, -5},                       // a model of two capitals
        {1, 1, 1, 0, 5},      {0, 3, 1, 3, -4}, // the shared custom group cancels
        {2, 0, 0, 0, -6 - 0}, {3, 4, 0, 0, 8.5}, {0, 0, 3, 4, -8.5}, {1, 2, 0, 0, 4 - 6},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.g1 << c.g2 << "/" << c.h1 << c.h2);
        // Both sides' groups go in as one packed value, so the argument order here is pair first,
        // model second.
        EXPECT_DOUBLE_EQ(
            pair_tracking_correction(t, pack_groups(c.g1, c.g2), pack_groups(c.h1, c.h2)),
            c.expected);
    }
}

// Runs every pair at three values against a chain of models and requires that no call loosens a
// bound set by an earlier one.
TEST(AdjustValues, NeverWidensTheBounds) {
    const char *pairs[][2] = {{"T", "o"},      {"A", "V"}, {"n", "n"},
                              {"o", "period"}, {"l", "v"}, {"H", "O"}};
    const std::vector<ZVmodelpair> models{model("n", "o", -5), model("V", "A", -60),
                                          model("T", "comma", -80), model("H", "H", 0),
                                          model("o", "v", -10, 2, 0)};
    for (const auto &[l, r] : pairs) {
        for (float value : {-30.f, 0.f, 20.f}) {
            ZVsourcepair sp = demo_glyphs().source_pair(l, r, value);
            // Marks the pair as autokerned.
            sp.properties.set_kind(ZV_AUTOKERNED);
            ZVpair p = sp;
            // Finite bounds of ±100 leave room for every model to narrow them.
            p.value_min = -100;
            p.value_max = 100;
            // The graph is built from the pair's own current measurement, under the same mix as
            // the models.
            const ZVgraph graph(sp.current_source(), test_mix());
            std::vector<float> estimates;
            for (const ZVmodelpair &m : models) {
                // Records the bounds just before each model, so each call is checked on its own
                // rather than against the starting ±100.
                const float lo = p.value_min, hi = p.value_max;
                p.adjust_values(m, graph, tracking(), estimates, false);
                EXPECT_GE(p.value_min, lo);
                EXPECT_LE(p.value_max, hi);
            }
            // Estimates are only ever appended two at a time, whichever models bound the pair.
            EXPECT_EQ(estimates.size() % 2, 0u);
        }
    }
}

// A model n/o in groups 2/3 against the pair o/n in groups 3/2 has the same groups crossed over,
// so running with the full tracking table or an empty one must give identical bounds and
// estimates.
TEST(AdjustValues, SameGroupsIgnoreTheTracking) {
    const ZVmodelpair m = model("n", "o", -5, 2, 3);
    ZVsourcepair sp = demo_glyphs().source_pair("o", "n", 0);
    sp.left_group = 3;
    sp.right_group = 2; // crossed
    const ZVgraph graph(sp.current_source(), test_mix());
    ZVpair with = sp, without = sp;
    std::vector<float> e1, e2;
    with.adjust_values(m, graph, tracking(), e1, false);
    without.adjust_values(m, graph, ZVtracking(), e2, false);
    EXPECT_EQ(with.value_min, without.value_min);
    EXPECT_EQ(with.value_max, without.value_max);
    EXPECT_EQ(e1, e2);
}

// A pair in group 1 on both sides against a model in custom groups 2/3 must keep its ±100 bounds
// and add no estimate.
TEST(AdjustValues, ModelsInCustomGroupsDoNotBindPlainModels) {
    ZVsourcepair sp = demo_glyphs().source_pair("H", "H", 0);
    sp.left_group = sp.right_group = 1;
    const ZVgraph graph(sp.current_source(), test_mix());
    ZVpair p = sp; // kind 3
    p.value_min = -100;
    p.value_max = 100;
    std::vector<float> estimates;
    p.adjust_values(model("n", "o", -5, 2, 3), graph, tracking(), estimates, false);
    EXPECT_EQ(p.value_min, -100);
    EXPECT_EQ(p.value_max, 100);
    EXPECT_TRUE(estimates.empty());
}

TEST(AdjustValues, WhichModelsBoundAPairInACustomGroup) {
    // The pair o/v with o's side in group 3: a model of the same groups bounds it, a model in
    // another custom group does not, and a plain model's bounds go aside when asked to.
    ZVsourcepair sp = demo_glyphs().source_pair("o", "v", 0);
    // Only the left side gets a custom group, and the right side stays at 0.
    sp.properties.set_kind(ZV_AUTOKERNED);
    sp.left_group = 3;
    const ZVgraph graph(sp.current_source(), test_mix());
    struct Case {
        const char *what;
        ZVmodelpair model;
        // set_aside says whether an aside list is passed, bounds whether value_max ends up set,
        // and aside whether one entry lands in that list.
        bool set_aside, bounds, aside;
    } cases[] = {
        {"a model of the same groups", model("n", "v", -20, 3, 0), true, true, false},
        {"a model in another custom group", model("n", "v", -20, 2, 0), true, false, false},
        {"a plain model, its bounds set aside", model("n", "v", -20), true, false, true},
        {"a plain model", model("n", "v", -20), false, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ZVpair p = sp;
        // Starting with no bounds at all makes any bound a model sets visible through value_max.
        p.value_min = ZV_NO_LOWER_BOUND;
        p.value_max = ZV_NO_VALUE;
        std::vector<float> estimates;
        std::vector<ZVbounds> own, aside;
        p.adjust_values(c.model, graph, tracking(), estimates, false, &own,
                        c.set_aside ? &aside : nullptr);
        EXPECT_EQ(p.value_max != ZV_NO_VALUE, c.bounds);
        EXPECT_EQ(aside.size(), c.aside ? 1u : 0u);
        // Each model's bounds reach own when they bind the pair and also when they are set aside.
        EXPECT_EQ(own.size(), c.bounds || c.aside ? 1u : 0u);
    }
}

TEST(AdjustValues, BoundsSetAsideNarrowByTheirMedian) {
    ZVpair p;
    p.value_min = -50;
    p.value_max = 50;
    // An empty list leaves the bounds untouched.
    p.apply_bounds_across({});
    EXPECT_EQ(p.value_min, -50);
    EXPECT_EQ(p.value_max, 50);
    // Of an even number, the looser middle one: lower bounds -60, -20, -30, -10 give -30, upper
    // bounds 40, 0, 10, 30 give 30.
    p.apply_bounds_across({{-60, 40}, {-20, 0}, {-30, 10}, {-10, 30}});
    EXPECT_EQ(p.value_min, -30);
    EXPECT_EQ(p.value_max, 30);
    // The lower bounds -20, -25 and -80 have -25 as their median, and the upper bounds 0, 5 and 90
    // have 5, both tighter than the current -30 and 30.
    p.apply_bounds_across({{-20, 0}, {-25, 5}, {-80, 90}});
    EXPECT_EQ(p.value_min, -25) << "the middle one of three";
    EXPECT_EQ(p.value_max, 5);
    p.apply_bounds_across({{-80, 90}});
    EXPECT_EQ(p.value_min, -25) << "never widens";
    EXPECT_EQ(p.value_max, 5);
}

TEST(AdjustValues, AgainstItsTwinThePairIsPinned) {
    // A pair compared with an identical model at the same value is bound to that value.
    const ZVmodelpair m = model("A", "V", -40);
    ZVsourcepair sp = demo_glyphs().source_pair("A", "V", -40);
    sp.properties.set_kind(ZV_AUTOKERNED);
    ZVpair p = sp;
    p.value_min = ZV_NO_LOWER_BOUND;
    p.value_max = ZV_NO_VALUE;
    std::vector<float> estimates;
    // The model's own graph stands in for the pair's, so the two compare as identical.
    p.adjust_values(m, m.graph, ZVtracking(), estimates, false);
    EXPECT_NEAR(p.value_max, -40, 1e-3);
    EXPECT_GT(p.value_min, -40.01) << "softened toward the tighter model, never below it";
    EXPECT_LE(p.value_min, p.value_max + 1e-3);
}

// When lo <= hi, the lower bound comes back unchanged. When lo > hi, a point between them is
// chosen where the fewest models' bounds object. In the tie case, -5, the stretch from 2 to 4, and
// 10 each have two objectors, and 2 is taken.
TEST(PairBounds, CrossedBoundsSettleWhereTheFewestModelsObject) {
    struct Case {
        const char *what;
        std::vector<ZVbounds> own;
        float lo, hi, expected;
    } cases[] = {
        {"no models' bounds: the lower bound", {}, 10, -5, 10},
        {"bounds that do not cross: the lower bound", {{-5, 10}}, -5, 10, -5},
        {"one lower bound against three upper ones",
         {{10, 1e9f}, {-1e9f, -5}, {-1e9f, -3}, {-1e9f, -4}},
         10,
         -5,
         -5},
        {"three lower bounds against one upper one",
         {{10, 1e9f}, {8, 1e9f}, {9, 1e9f}, {-1e9f, -5}},
         10,
         -5,
         10},
        {"a tie: the middle of the points that do best",
         {{10, 1e9f}, {-1e9f, -5}, {2, 1e9f}, {-1e9f, 4}},
         10,
         -5,
         2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FLOAT_EQ(settle_crossed_bounds(c.own, c.lo, c.hi), c.expected);
    }
}
