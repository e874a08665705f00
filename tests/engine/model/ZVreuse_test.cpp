// What the engine's speed-ups rely on: a packed measurement gives back exactly what it held, a
// kept graph is found only for the measurement it was built from, and the side-by-side kernels
// give the bits of the one-by-one definitions.
#include "engine/model/ZVgraph_cache.h"
#include "engine/model/ZVmodels.h"
#include "engine/model/ZVparallel.h"
#include "model_fixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <bit>
#include <cmath>
#include <cstring>
#include <thread>

using namespace PLXlibNamespaceForZV;
using zvtest::demo_glyphs;

namespace {

// Includes a zoned pair, p/p, which the end of the first packing test relies on.
const char *const kPairs[][2] = {
    {"T", "o"}, {"p", "p"}, {"A", "V"},         {"n", "n"}, {"o", "o"},
    {"V", "A"}, {"l", "l"}, {"parenleft", "T"}, {"H", "O"}, {"o", "v"},
};
// Covers zero, a negative value and a fractional value.
const float kValues[] = {0, -40, 12.5f};

// A measurement made this way carries a stamp, which the cache tests rely on to tell measurements
// apart.
ZVsource measured(const char *l, const char *r, float value) {
    const auto &d = demo_glyphs();
    ZVsource s;
    s.update_from_glyphs(d[l], d[r], d.n(), value);
    return s;
}

// Compares raw bytes, so 0.0 and -0.0 count as different. The empty check keeps memcmp from being
// handed the data pointers of empty vectors.
template <class T> bool same_bits(const std::vector<T> &a, const std::vector<T> &b) {
    return a.size() == b.size() &&
           (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0);
}

// Compares the 64 bits of the double, which is stricter than == for -0.0 and for NaNs.
bool same_bits(double a, double b) {
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

} // namespace

TEST(PackedSource, GivesBackEveryShellRecordExactly) {
    for (const auto &[l, r] : kPairs)
        for (const float v : kValues) {
            SCOPED_TRACE(std::string(l) + "/" + r + " at " + std::to_string(v));
            const ZVsource fresh = measured(l, r, v);
            ZVsource packed = fresh;
            // Packing drops the expanded rows and keeps a compact form from which they can be
            // rebuilt.
            packed.pack();
            EXPECT_FALSE(packed.expanded());
            EXPECT_TRUE(packed.rows.empty() && packed.variant_rows.empty());
            EXPECT_EQ(packed.shells(), fresh.shells()) << "the order of source pairs reads it";
            // The packed form must be smaller than five doubles per shell.
            EXPECT_LT(packed.packed_bytes(), fresh.shells() * 5 * sizeof(double));
            ZVsource scratch;
            // The returned reference is read only while both packed and scratch are alive.
            const ZVsource &back = packed.with_shells(scratch);
            EXPECT_TRUE(same_bits(back.rows, fresh.rows));
            EXPECT_TRUE(same_bits(back.variant_rows, fresh.variant_rows));
            EXPECT_TRUE(same_bits(back.closest, fresh.closest));
            EXPECT_TRUE(same_bits(back.closest_variant, fresh.closest_variant));
            EXPECT_EQ(back.variant_pair, fresh.variant_pair);
            const ZVmix mix = ZVmodels::initial_vertices[5];
            // A graph built straight from the packed source must match the one built from the
            // fresh source to the bit.
            EXPECT_TRUE(same_bits(ZVgraph(packed, mix).breadths, ZVgraph(fresh, mix).breadths));
        }
    EXPECT_FALSE(measured("p", "p", 0).variant_rows.empty()) << "a zoned pair is among them";
}

TEST(PackedSource, KeepsRecordsSetByHandAndEmptyMeasurements) {
    // Rows assigned by hand have no measurement behind them.
    ZVsource by_hand;
    by_hand.rows.assign(4, {0.9, 0.9, 0.9, 0.9, 0});
    by_hand.pack(); // no histograms to rebuild from
    EXPECT_EQ(by_hand.rows.size(), 4u);
    // A stamp of 0 marks a measurement not made from glyphs.
    EXPECT_EQ(by_hand.stamp(), 0u);

    // The empty() assertion shows that this pair measures to nothing. Packing and expanding it
    // must still give no rows rather than fail.
    ZVsource empty = measured("space", "o", 0);
    empty.pack();
    EXPECT_TRUE(empty.empty());
    ZVsource scratch;
    EXPECT_TRUE(empty.with_shells(scratch).rows.empty());
}

// Checks the whole-vector kernel, mixed_source_values, against the per-shell definition,
// mixed_source_value, shell by shell and bit for bit.
TEST(GraphKernel, MixesEveryShellAsTheOneByOneDefinition) {
    std::vector<double> amounts;
    for (const auto &[l, r] : kPairs)
        for (const float v : kValues)
            for (std::size_t m = 0; m < ZVmodels::initial_vertices.size(); m += 3) {
                SCOPED_TRACE(std::string(l) + "/" + r + " mix " + std::to_string(m));
                const ZVsource s = measured(l, r, v);
                std::array<double, 4> w = ZVmodels::initial_vertices[m].weights;
                // Both kernels receive the same w, with its third weight squared, so the
                // comparison holds whatever that weight means to them.
                w[2] *= w[2];
                // amounts is reused across iterations, and the size assertion shows that the
                // kernel resizes it to one value per shell.
                mixed_source_values(s, w, amounts);
                ASSERT_EQ(amounts.size(), s.shells());
                for (std::size_t k = 0; k < amounts.size(); ++k)
                    ASSERT_TRUE(same_bits(amounts[k], mixed_source_value(s, k, w))) << k;
            }
}

namespace {

// The all-rows histogram couple by couple, in its plainest order.
std::vector<ZVtriple> all_rows_one_by_one(ZVprofile a, ZVprofile b, unsigned n, double closest) {
    // Only rows present in both profiles can overlap, and lo and hi bound that shared range in
    // absolute row numbers.
    const std::int64_t lo = std::max(a.first_row, b.first_row);
    const std::int64_t hi = std::min<std::int64_t>(a.first_row + std::int64_t(a.rows()),
                                                   b.first_row + std::int64_t(b.rows()));
    // Where the ink of two rows overlaps (depth sum below 0), each side is pushed back by half the
    // overlap. For example, da = -3 and db = 1 give a sum of -2, so they become -2 and 2.
    if (a.min_depth + b.min_depth < 0)
        for (std::int64_t y = lo; y < hi; ++y) {
            double &da = a.depths[y - a.first_row], &db = b.depths[y - b.first_row];
            const double sum = da + db;
            if (sum < 0)
                da -= sum / 2, db -= sum / 2;
        }
    // Bins are a quarter unit wide, starting at closest. With closest 2.5 and n 120, first is 10
    // and end is max(20, 120) = 120, which gives 110 bins, E = 120 and d_max = 2.5 + 109.5 / 4 =
    // 29.875.
    const auto first = static_cast<std::int64_t>(std::trunc(4 * closest));
    const std::int64_t end =
        std::max(static_cast<std::int64_t>(std::trunc(4 * closest + 10)), std::int64_t(n));
    std::vector<ZVbin> bins(static_cast<std::size_t>(end - first));
    const auto nbins = static_cast<std::int64_t>(bins.size());
    const double E = static_cast<double>(end), d_max = closest + (double(nbins) - 0.5) / 4;
    const auto nb = static_cast<std::int64_t>(b.rows());
    for (std::int64_t q = 0; q < nb; ++q) {
        // Rows of b are taken in groups of three, such as rows 3 to 5 for q = 4. A row is skipped
        // only when every row of its group lies at or beyond E, which matches the skipping the
        // kernel does.
        const std::int64_t g0 = q / 3 * 3, g1 = std::min(g0 + 3, nb);
        bool all_far = true;
        for (std::int64_t k = g0; k < g1; ++k)
            all_far = all_far && b.depths[k] >= E;
        if (all_far)
            continue;
        for (std::size_t i = 0; i < a.rows(); ++i) {
            const double g = a.depths[i] + b.depths[q];
            const std::int64_t ya = a.first_row + std::int64_t(i), yb = b.first_row + q;
            const double dy = double(ya - yb), d2 = dy * dy + g * g;
            // A gap beyond E, or a positive gap whose distance reaches d_max, can fall in no bin.
            if (g > E || (g > 0 && d2 >= d_max * d_max))
                continue;
            // Overlapping or touching rows count only their vertical distance.
            const double d = g <= 0 ? std::fabs(dy) : std::sqrt(d2);
            // Rounds to the nearest quarter step. With d = 3.1 and closest = 2.5, the result is
            // trunc(2.4 + 0.5) = 2.
            const auto bin = static_cast<std::int64_t>((d - closest) * 4 + 0.5);
            if (bin < 0 || bin >= nbins)
                continue;
            ZVbin &t = bins[std::size_t(bin)];
            // b's row goes into the a sums and a's row into the b sums, and the kernel must
            // accumulate the same way to match.
            t.count += 1, t.sum_a += yb, t.squares_a += yb * yb, t.sum_b += ya,
                t.squares_b += ya * ya;
        }
    }
    // Turns the bins into the same triple sequence that the kernel returns.
    return resample_profile_sequence(bins, closest, end, false);
}

// seed is advanced in place by a linear congruential step, so successive calls draw new values.
// Each value next() gives lies in [0, 1).
ZVprofile random_profile(std::uint32_t &seed, std::int32_t first_row, std::size_t rows, double near,
                         double spread) {
    auto next = [&] { return (seed = seed * 1664525u + 1013904223u) / 4294967296.0; };
    std::vector<double> depths(rows);
    for (double &d : depths)
        d = next() < 0.1 ? ZV_NO_INK : near + spread * next();
    ZVprofile p;
    p.set_depths(depths, first_row);
    return p;
}

} // namespace

TEST(GraphKernel, CountsAllRowsCouplesAsOneByOne) {
    // Far, near, overlapping and inkless rows; the groups of rows of b far beyond the shell end
    // are left out whole, as one by one.
    std::uint32_t seed = 7;
    const struct {
        double near, spread, closest;
        unsigned n;
    } cases[] = {{3, 40, 2.5, 120}, {-6, 30, 0, 80}, {0, 500, 0.25, 40}, {20, 2, 19.75, 10}};
    for (const auto &c : cases)
        for (int round = 0; round < 8; ++round) {
            SCOPED_TRACE(std::to_string(c.near) + " round " + std::to_string(round));
            const ZVprofile a =
                random_profile(seed, round * 7 - 20, 90 + round * 13, c.near, c.spread);
            const ZVprofile b =
                random_profile(seed, 5 - round * 3, 120 - round * 11, c.near, c.spread);
            ZVsource s;
            s.closest = c.closest;
            // The kernel works on its own copies, so the reference still starts from the untouched
            // a and b.
            ZVprofile ta = a, tb = b;
            const std::vector<ZVtriple> got = s.determine_characteristics_total(ta, tb, c.n);
            const std::vector<ZVtriple> want = all_rows_one_by_one(a, b, c.n, c.closest);
            ASSERT_EQ(got.size(), want.size());
            for (std::size_t k = 0; k < got.size(); ++k)
                ASSERT_TRUE(same_bits(got[k].a, want[k].a) && same_bits(got[k].b, want[k].b) &&
                            same_bits(got[k].c, want[k].c))
                    << k;
        }
}

TEST(GraphKernel, ComparesCouplesSideBySideAsOneByOne) {
    std::vector<ZVgraph> graphs;
    for (const auto &[l, r] : kPairs)
        for (const float v : kValues)
            graphs.emplace_back(measured(l, r, v), ZVmodels::initial_vertices[12]);
    graphs.emplace_back(); // an empty graph compares as missing rows
    // The offsets include zero, fractional and very large values, on either side.
    const std::pair<double, double> offsets[] = {
        {0, 0}, {-3.5, 0}, {0, 7.25}, {-214748368.0, 0}, {0, 214748368.0}, {-20, 20}};
    std::vector<ZVgraph_couple> couples;
    for (std::size_t i = 0; i < graphs.size(); ++i)
        for (std::size_t j = 0; j < graphs.size(); ++j)
            couples.push_back({&graphs[i], &graphs[j], offsets[(i + 2 * j) % 6]});
    std::vector<std::array<double, 3>> side_by_side(couples.size());
    // Writes three results per couple into side_by_side, in couple order.
    two_way_inconsistencies(couples, side_by_side.data());
    int decided_late = 0;
    for (std::size_t q = 0; q < couples.size(); ++q) {
        const auto one = couples[q].a->inconsistency(*couples[q].b, true, couples[q].offsets);
        for (int e = 0; e < 3; ++e)
            EXPECT_TRUE(same_bits(side_by_side[q][static_cast<std::size_t>(e)],
                                  one[static_cast<std::size_t>(e)]))
                << "couple " << q << " result " << e;
        // Counts couples whose first result is 0 while their second is not.
        decided_late += one[0] == 0 && one[1] != 0;
    }
    EXPECT_GT(decided_late, 0) << "some couples run to their mean";
}

TEST(GraphCache, FindsAGraphOnlyForTheMeasurementItWasBuiltFrom) {
    const auto &d = demo_glyphs();
    const ZVmix mix = ZVmodels::initial_vertices[7];
    ZVsource s = measured("T", "o", 0);
    const std::uint64_t first_stamp = s.stamp();
    // The first lookup builds the graph and keeps it.
    const ZVgraph kept = zvgraphcache::graph(s, mix);
    EXPECT_TRUE(same_bits(kept.breadths, ZVgraph(s, mix).breadths));
    const ZVsource copy = s; // the same measurement: the same stamp, the same graph
    EXPECT_EQ(copy.stamp(), first_stamp);
    EXPECT_TRUE(same_bits(zvgraphcache::graph(copy, mix).breadths, kept.breadths));

    // Measured again in place (an outline or side-bearing edit): a new stamp, a fresh graph.
    s.update_from_glyphs(d["V"], d["A"], d.n(), 0);
    // Measuring again in place must give the source a new stamp, so the old kept graph can no
    // longer match it.
    EXPECT_NE(s.stamp(), first_stamp);
    const ZVgraph again = zvgraphcache::graph(s, mix);
    EXPECT_TRUE(same_bits(again.breadths, ZVgraph(s, mix).breadths));
    // The new measurement is a different pair, so a stale graph would show here.
    EXPECT_FALSE(same_bits(again.breadths, kept.breadths));

    // Another mix is another graph.
    const ZVmix other = ZVmodels::initial_vertices[8];
    EXPECT_TRUE(same_bits(zvgraphcache::graph(s, other).breadths, ZVgraph(s, other).breadths));

    // Records set by hand carry no stamp and are never kept.
    ZVsource by_hand;
    // A hand-set source has stamp 0, so nothing may be kept under it. Otherwise the second lookup
    // after the rows change would return this three-row graph.
    by_hand.rows.assign(3, {0.3, 0.3, 0.3, 0.3, 0});
    const ZVgraph small = zvgraphcache::graph(by_hand, mix);
    by_hand.rows.assign(5, {0.9, 0.9, 0.9, 0.9, 0});
    EXPECT_TRUE(
        same_bits(zvgraphcache::graph(by_hand, mix).breadths, ZVgraph(by_hand, mix).breadths));
    EXPECT_FALSE(same_bits(small.breadths, ZVgraph(by_hand, mix).breadths));
}

TEST(GraphCache, AFullCacheForgetsButNeverGivesAWrongGraph) {
    zvgraphcache::set_capacity(1); // every insertion pushes the older generation out
    const ZVmix mix = ZVmodels::initial_vertices[3];
    std::vector<ZVsource> sources;
    for (const auto &[l, r] : kPairs)
        sources.push_back(measured(l, r, -8));
    // In the second round, each source may or may not still be kept, and either way the graph must
    // be right.
    for (int round = 0; round < 2; ++round)
        for (const ZVsource &s : sources)
            EXPECT_TRUE(same_bits(zvgraphcache::graph(s, mix).breadths, ZVgraph(s, mix).breadths));
    // Restores the usual capacity and empties the cache, so later tests do not see these graphs.
    zvgraphcache::set_capacity(256u << 20);
    zvgraphcache::clear();
}

TEST(GraphCache, ThreadsGetTheRightGraphsWhileTheCacheTurnsOver) {
    // Each thread walks the measurements under its own order of mixes, so that the tables kept
    // at hand by one thread are forgotten by another's insertions.
    std::vector<ZVsource> sources;
    for (const auto &[l, r] : kPairs)
        sources.push_back(measured(l, r, 4));
    // Reference graphs are built without the cache before any thread starts.
    std::vector<std::vector<ZVgraph>> expected(4);
    for (std::size_t m = 0; m < expected.size(); ++m)
        for (const ZVsource &s : sources)
            expected[m].push_back(ZVgraph(s, ZVmodels::initial_vertices[m]));
    // A small capacity forces constant eviction while threads read.
    zvgraphcache::set_capacity(64u << 10); // a few graphs: the generations turn all the time
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int round = 0; round < 20; ++round)
                for (std::size_t i = 0; i < sources.size() * expected.size(); ++i) {
                    // The mixes are shifted by thread number: with 4 mixes, thread 1 at i = 5
                    // takes mix (5 + 1) % 4 = 2 of source 5 / 4 = 1. Each round still covers every
                    // source under every mix.
                    const std::size_t m = (i + t) % expected.size(), k = i / expected.size();
                    const ZVgraph g =
                        zvgraphcache::graph(sources[k], ZVmodels::initial_vertices[m]);
                    // The atomic counter lets all threads report mismatches without a race.
                    wrong += !same_bits(g.breadths, expected[m][k].breadths);
                }
        });
    for (std::thread &t : threads)
        t.join();
    EXPECT_EQ(wrong.load(), 0);
    zvgraphcache::set_capacity(256u << 20);
    zvgraphcache::clear();
}

TEST(ModelFit, KeptComparisonsServeOnlyUnchangedCouplesUnderTheSameMix) {
    const auto &d = demo_glyphs();
    std::vector<ZVminipair> list;
    for (const auto &[l, r] : kPairs)
        list.push_back(d.mini(l, r, static_cast<float>(std::strlen(l) * 3) - 10));
    ZVsourcepairs sources(list);
    sources.update_glyphs(d.glyphs);
    // Both sets of kept outcomes persist across all the steps below, so each step reuses what the
    // step before it left.
    ZVcouple_outcomes kept, kept_for_costs;
    // Each step evaluates with what the previous one kept and must give the fresh evaluation;
    // so must an evaluation for costs only, which makes only the graphs of compared couples.
    auto same_as_fresh = [&](const ZVmixmanager &mix, bool weighted, const char *step) {
        SCOPED_TRACE(step);
        // Each way of evaluating gets its own copy of the mix, because evaluating writes costs and
        // counts into it.
        ZVmixmanager reused = mix, fresh = mix, costs = mix;
        const ZVmodelpairs with(sources, reused, weighted, &kept);
        const ZVmodelpairs without(sources, fresh, weighted);
        // The final true selects the costs-only evaluation.
        const ZVmix_evaluation costs_only{&costs, weighted, &kept_for_costs, true};
        ZVmodelpairs::evaluate_together(sources, {&costs_only, 1});
        // Both the reusing evaluation and the costs-only one must match the fresh evaluation in
        // every field checked.
        for (const ZVmixmanager *m : {&reused, &costs}) {
            EXPECT_TRUE(same_bits(m->cost, fresh.cost));
            EXPECT_TRUE(same_bits(m->cost2, fresh.cost2));
            EXPECT_TRUE(same_bits(m->overlap_sum, fresh.overlap_sum));
            EXPECT_EQ(m->comparisons, fresh.comparisons);
            EXPECT_EQ(m->worst_first.indices, fresh.worst_first.indices);
            EXPECT_EQ(m->worst_second.indices, fresh.worst_second.indices);
        }
        // Returning the fresh cost lets a step assert on it.
        return fresh.cost;
    };
    const ZVmixmanager a = ZVmodels::initial_vertices[4], b = ZVmodels::initial_vertices[9];
    same_as_fresh(a, false, "first evaluation");
    same_as_fresh(a, false, "the same again");
    sources.pairs[3].value -= 30; // an edit: its couples change, the others stay
    same_as_fresh(a, false, "a value edited");
    sources.pairs[5].priority *= 4;
    same_as_fresh(a, true, "weighted, a priority changed");
    sources.pairs[7].priority *= 2;
    same_as_fresh(a, true, "weighted, another priority changed");
    same_as_fresh(a, false, "unweighted again");
    std::swap(sources.pairs[1], sources.pairs[6]); // couples in the other order
    same_as_fresh(a, false, "two pairs swapped");
    sources.pairs.erase(sources.pairs.begin() + 2); // a model removed
    same_as_fresh(a, false, "a pair removed");
    ZVmixmanager tracked = a;
    tracked.compare_all = 1;
    // Switching on compare_all with tracking values changes what each couple compares, so
    // comparisons kept from the untracked steps must not be served as they are.
    tracked.values = {0, 6, 3};
    same_as_fresh(tracked, false, "with tracking");
    tracked.values[1] = 9;
    same_as_fresh(tracked, false, "other tracking");
    same_as_fresh(b, false, "another mix");
    // Measured again in place (an outline edit): a new stamp, never an old comparison.
    ZVsourcepairs again(list);
    again.update_glyphs(d.glyphs);
    // sources now holds the fresh measurement, and again holds the old one, so the two stamps can
    // be compared.
    std::swap(sources, again);
    EXPECT_NE(sources.pairs[0].current_source().stamp(), again.pairs[0].current_source().stamp());
    same_as_fresh(b, false, "measured again");
    // Models far apart: the kept outcomes carry mismatches, taken again with their signs.
    sources.pairs[0].value += 200;
    sources.pairs[4].value -= 200;
    same_as_fresh(b, false, "contradicting");
    EXPECT_GT(same_as_fresh(b, false, "contradicting, again"), 0);
}

TEST(ModelFit, ThreadedAndSerialFitsAgree) {
    const auto &d = demo_glyphs();
    std::vector<ZVminipair> list;
    for (const auto &[l, r] : kPairs)
        list.push_back(d.mini(l, r, static_cast<float>(std::strlen(l) * 3) - 10));
    auto fit = [&](std::size_t threads) {
        zvparallel::set_threads(threads);
        // Clearing the cache keeps the threaded fit from picking up graphs the serial fit built.
        zvgraphcache::clear();
        ZVmodels m(list);
        m.update_glyphs(d.glyphs);
        m.determine_mix_and_modelpairs(false);
        // Restores the default thread count for later tests.
        zvparallel::set_threads(0);
        return m;
    };
    const ZVmodels serial = fit(1), threaded = fit(4);
    ASSERT_EQ(serial.modelpairs.size(), threaded.modelpairs.size());
    ASSERT_EQ(serial.mixes.size(), threaded.mixes.size());
    for (std::size_t i = 0; i < serial.mixes.size(); ++i) {
        EXPECT_TRUE(same_bits(serial.mixes[i].cost, threaded.mixes[i].cost));
        EXPECT_TRUE(same_bits(serial.mixes[i].cost2, threaded.mixes[i].cost2));
        EXPECT_EQ(serial.mixes[i].weights, threaded.mixes[i].weights);
    }
    for (std::size_t i = 0; i < serial.modelpairs.size(); ++i)
        EXPECT_TRUE(same_bits(serial.modelpairs.pairs[i].graph.breadths,
                              threaded.modelpairs.pairs[i].graph.breadths));
}

// Mixes evaluated together in one loop of the pool give each what it gives alone (and the same
// model pairs): unweighted, weighted, with tracking, with kept comparisons, contradicting.
TEST(ModelFit, MixesEvaluatedTogetherAsOneByOne) {
    const auto &d = demo_glyphs();
    std::vector<ZVminipair> list;
    for (const auto &[l, r] : kPairs)
        list.push_back(d.mini(l, r, static_cast<float>(std::strlen(l) * 3) - 10));
    list[4].value -= 200; // a contradiction, so that costs and worst couples are not 0
    ZVsourcepairs sources(list);
    sources.update_glyphs(d.glyphs);
    // A changed priority makes the weighted cases differ from the unweighted ones.
    sources.pairs[2].priority *= 4;
    ZVmixmanager tracked = ZVmodels::initial_vertices[7];
    tracked.compare_all = 1;
    tracked.values = {0, 6, 3};
    const std::vector<std::pair<ZVmixmanager, bool>> cases = {
        {ZVmodels::initial_vertices[0], false},
        {ZVmodels::initial_vertices[0], true},
        {ZVmodels::initial_vertices[12], false},
        {tracked, false},
        {tracked, true}};
    // One kept set per case persists across both rounds, so the second round evaluates with the
    // outcomes kept in the first.
    std::vector<ZVcouple_outcomes> kept_alone(cases.size()), kept_together(cases.size());
    zvparallel::set_threads(4);
    for (const char *round : {"first", "with kept comparisons"}) {
        SCOPED_TRACE(round);
        std::vector<ZVmixmanager> alone, together;
        std::vector<ZVmodelpairs> sets_alone;
        std::vector<ZVmix_evaluation> evaluations;
        // Both vectors are filled completely before any pointer to their elements is taken, since
        // later growth could move them.
        for (const auto &[mix, weighted] : cases) {
            alone.push_back(mix);
            together.push_back(mix);
        }
        for (std::size_t i = 0; i < cases.size(); ++i) {
            // Each case is evaluated separately here, under its own copy of the mix.
            sets_alone.emplace_back(sources, alone[i], cases[i].second, &kept_alone[i]);
            evaluations.push_back({&together[i], cases[i].second, &kept_together[i]});
        }
        // All cases are evaluated in one pass, each writing into its element of together.
        const std::vector<ZVmodelpairs> sets =
            ZVmodelpairs::evaluate_together(sources, evaluations);
        ASSERT_EQ(sets.size(), cases.size());
        for (std::size_t i = 0; i < cases.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_TRUE(same_bits(alone[i].cost, together[i].cost));
            EXPECT_TRUE(same_bits(alone[i].cost2, together[i].cost2));
            EXPECT_TRUE(same_bits(alone[i].overlap_sum, together[i].overlap_sum));
            EXPECT_EQ(alone[i].comparisons, together[i].comparisons);
            EXPECT_EQ(alone[i].worst_first.indices, together[i].worst_first.indices);
            EXPECT_EQ(alone[i].worst_second.indices, together[i].worst_second.indices);
            ASSERT_EQ(sets[i].size(), sets_alone[i].size());
            for (std::size_t p = 0; p < sets[i].size(); ++p)
                EXPECT_TRUE(same_bits(sets[i].pairs[p].graph.breadths,
                                      sets_alone[i].pairs[p].graph.breadths));
        }
        // The contradiction in the list keeps the cost above 0, so equal costs are not merely two
        // zeros.
        EXPECT_GT(alone[0].cost, 0);
    }
    // Restores the default thread count.
    zvparallel::set_threads(0);
}
