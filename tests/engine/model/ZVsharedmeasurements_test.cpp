/*
 * Checks that ZVsharedmeasurements hands one pair's measurement to another pair only when both
 * have identical sides, the same search width and the same value. The Twins fixture appends copies
 * of "o" to the demo glyph set to build such pairs. One pair puts its measurement and twin pairs
 * take it, and held() falls to zero once every pair of those sides has had it. The last test
 * checks which pair in a list measures first among the pairs sharing its sides.
 */
#include "demo_font.h"
#include "engine/model/ZVsharedmeasurements.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace PLXlibNamespaceForZV;

namespace {

// The demo font with twins appended: "o" again, and "o" again as another category.
struct Twins {
    zvtest::DemoFont font = zvtest::make_demo_font();
    ZVglyphs glyphs = zvtest::build_glyphs(font);
    // twin and other_kind start at 0 and are set in the constructor, after glyphs is built, since
    // add appends to it.
    std::uint16_t T = index("T"), o = index("o"), e = index("e"), twin = 0, other_kind = 0;
    Twins() {
        // twin copies "o" with its own category, so T+twin matches T+o in every respect but the
        // index.
        twin = add(glyphs.glyphs[o], glyphs.glyphs[o].category.category);
        // other_kind copies "o" but sets category 4, so its pairs differ from T+o only in the
        // category bucket.
        other_kind = add(glyphs.glyphs[o], 4);
    }
    std::uint16_t index(const char *name) const {
        return static_cast<std::uint16_t>(font.info.index_for_glyph_name(name));
    }
    // The glyph arrives by value, so changing its category leaves the original untouched; the
    // returned index is the appended last position.
    std::uint16_t add(ZVglyph g, int category) {
        g.category.category = static_cast<decltype(g.category.category)>(category);
        glyphs.glyphs.push_back(g);
        return static_cast<std::uint16_t>(glyphs.glyphs.size() - 1);
    }
    // The search width handed to every measurement is the glyph set's max_width.
    unsigned n() const { return static_cast<unsigned>(glyphs.max_width); }
    // Measures the pair afresh, to compare with what the shared store hands out.
    ZVsource measured(ZVglyph_pair p, float value) const {
        ZVsource s;
        s.update_from_glyphs(glyphs.glyphs[p.first], glyphs.glyphs[p.second], n(), value);
        return s;
    }
};

// memcmp compares the closest distances bit for bit, so NaNs or signed zeros must match exactly,
// unlike with ==.
bool same_bits(const ZVsource &a, const ZVsource &b) {
    return std::memcmp(&a.closest, &b.closest, sizeof a.closest) == 0 &&
           std::memcmp(&a.closest_variant, &b.closest_variant, sizeof a.closest) == 0 &&
           a.rows == b.rows && a.variant_rows == b.variant_rows && a.stamp() == b.stamp() &&
           a.packed_bytes() == b.packed_bytes();
}

} // namespace

TEST(ZVsharedmeasurements, TwinSidesShareOnlyTheSameMeasurement) {
    const Twins t;
    const std::vector<ZVglyph_pair> pairs{
        {t.T, t.o}, {t.T, t.twin}, {t.T, t.other_kind}, {t.T, t.e}, {t.o, t.T}};
    ZVsharedmeasurements shared(t.glyphs, pairs);
    const ZVsource first = t.measured({t.T, t.o}, -20);
    ZVsource s;
    // A take before any put finds nothing and leaves s unfilled.
    EXPECT_FALSE(shared.take({t.T, t.o}, t.n(), -20, s)) << "nothing measured yet";
    shared.put({t.T, t.o}, t.n(), -20, first);
    struct Case {
        ZVglyph_pair pair;
        unsigned n;
        float value;
        bool shared;
    } cases[] = {
        {{t.T, t.twin}, t.n(), -20, true},        // the same sides
        {{t.T, t.twin}, t.n(), -20.25f, false},   // another value
        {{t.T, t.twin}, t.n() + 1, -20, false},   // another search width
        {{t.T, t.other_kind}, t.n(), -20, false}, // another category bucket
        {{t.T, t.e}, t.n(), -20, false},          // another profile
        {{t.o, t.T}, t.n(), -20, false},          // no twin among the pairs
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.pair.first << "+" << c.pair.second << " at " << c.value
                                        << " width " << c.n);
        ZVsource got;
        // ASSERT stops at the first case whose sharing differs, so the following checks only see
        // the expected outcome.
        ASSERT_EQ(shared.take(c.pair, c.n, c.value, got), c.shared);
        if (c.shared) {
            EXPECT_TRUE(same_bits(got, first));
            // The handed-over copy also equals what measuring the twin pair itself would give.
            EXPECT_EQ(got.rows, t.measured(c.pair, c.value).rows);
            EXPECT_EQ(got.closest, t.measured(c.pair, c.value).closest);
        }
    }
    // Both pairs of the twin sides had their measurement: it is no longer held.
    EXPECT_EQ(shared.held(), 0u);
}

TEST(ZVsharedmeasurements, MeasuredTwiceAtOnceHoldsNothingAfterwards) {
    const Twins t;
    const std::vector<ZVglyph_pair> pairs{{t.T, t.o}, {t.T, t.twin}};
    ZVsharedmeasurements shared(t.glyphs, pairs);
    // Both pairs measured before either handed its measurement over.
    shared.put({t.T, t.o}, t.n(), 0, t.measured({t.T, t.o}, 0));
    // One pair of the sides T+o and T+twin has not yet put or taken, so the measurement stays
    // held.
    EXPECT_EQ(shared.held(), 1u);
    // The second put comes from the last pair of those sides, so nothing is left to hand over.
    shared.put({t.T, t.twin}, t.n(), 0, t.measured({t.T, t.twin}, 0));
    EXPECT_EQ(shared.held(), 0u);
}

// Kerning runs the pair that measures first before the later pairs of its sides, whatever their
// order in the list.
TEST(ZVsharedmeasurements, TheFirstPairOfItsSidesMeasuresFirst) {
    const Twins t;
    const std::vector<ZVglyph_pair> pairs{{t.T, t.twin}, {t.T, t.e},    {t.T, t.o},
                                          {t.o, t.T},    {t.T, t.twin}, {t.T, t.other_kind}};
    const ZVsharedmeasurements shared(t.glyphs, pairs);
    std::vector<bool> first;
    for (std::size_t k = 0; k < pairs.size(); ++k)
        first.push_back(shared.measures_first(k));
    // T+o follows T+twin with the same sides, and the repeated T+twin follows the first, so both
    // wait; T+other_kind differs in category and measures first.
    EXPECT_EQ(first, (std::vector<bool>{true, true, false, true, false, true}));
}
