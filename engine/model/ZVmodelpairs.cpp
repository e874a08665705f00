/*
 * Builds and judges sets of model pairs under mixes. evaluate_together gives each pair its graph,
 * either kept in zvgraphcache or made in parallel. It then compares each couple j < k that the mix
 * compares with a two-way graph inconsistency, or takes the outcome kept from an earlier
 * evaluation when both pairs are unchanged, and finally sums the costs into the mix. Kept outcomes
 * live in ZVcouple_outcomes slots that ZVsearch_outcomes hands out per weight set under a byte
 * budget. The rest reads a built set: breadth quantiles, moving breadth indices, scoring
 * mismatching models and producing feedback.
 */
#include "engine/model/ZVmodelpairs.h"

#include "engine/model/ZVcouple.h"
#include "engine/model/ZVgraph_cache.h"
#include "engine/model/ZVparallel.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace {

// Multiplied by the difference in group-1 sides to give a couple's offset when the mix compares
// only within a group class.
constexpr double kUnusable = 214748368.0;
constexpr double kDefaultPriority = 1.0 / 65536;
// Seeds the quantile 20 times when asked, and is returned when no value is collected.
constexpr float kSeed = 70.0f;
// What breadth_at returns for an index outside the breadths.
constexpr float kMissing = 1073741824.0f;

// The number of sides in group 1: 0, 1 or 2.
int group1_sides(const ZVpair &p) { return (p.left_group == 1) + (p.right_group == 1); }

float breadth_at(const ZVgraph &g, std::int64_t i) {
    return i >= 0 && static_cast<std::size_t>(i) < g.breadths.size() ? g.breadths[i] : kMissing;
}

// A linear search returning the first pair with those glyphs, or null.
const ZVmodelpair *find_pair(const std::vector<ZVmodelpair> &pairs, ZVglyph_pair p) {
    const auto it = std::find_if(pairs.begin(), pairs.end(),
                                 [&](const ZVmodelpair &m) { return m.indices == p; });
    return it == pairs.end() ? nullptr : &*it;
}

} // namespace

using zvcouple::advance_index;

double group_tracking_difference(const ZVtracking &t, const ZVpair &p, const ZVpair &q) {
    return pair_tracking_correction(t, p.groups(), q.groups());
}

// True when either side is in a custom group (2 or up).
bool has_special_group(const ZVpair &p) { return p.left_group >= 2 || p.right_group >= 2; }

// Like same_groups, but with group 1 folded onto 0, so (1, 0) and (0, 0) are of one class.
bool same_group_class(const ZVpair &a, const ZVpair &b) {
    auto fold = [](int g) { return g == 1 ? 0 : g; };
    const int a1 = fold(a.left_group), a2 = fold(a.right_group);
    const int b1 = fold(b.left_group), b2 = fold(b.right_group);
    return std::min(a1, a2) == std::min(b1, b2) && std::max(a1, a2) == std::max(b1, b2);
}

// The same unordered pair of groups, with no folding.
bool same_groups(const ZVpair &a, const ZVpair &b) {
    return (a.left_group == b.left_group && a.right_group == b.right_group) ||
           (a.left_group == b.right_group && a.right_group == b.left_group);
}

namespace {

// Raw bits widened to 64, so values are compared by bits: -0.0 and 0.0 differ, and a NaN equals
// one with the same bits.
template <class T> std::uint64_t bits64(T v) {
    if constexpr (sizeof(T) == 8)
        return std::bit_cast<std::uint64_t>(v);
    else
        return std::bit_cast<std::uint32_t>(v);
}

std::vector<std::uint32_t> float_bits(const std::vector<float> &v) {
    std::vector<std::uint32_t> b(v.size());
    for (std::size_t i = 0; i < v.size(); ++i)
        b[i] = std::bit_cast<std::uint32_t>(v[i]);
    return b;
}

// What a couple's outcome reads of a pair (the graph is the measurement's under the mix).
ZVcouple_outcomes::Pair identity(const ZVsourcepair &p) {
    // A pair counts as unchanged only when stamp, glyphs, value bits, groups and priority bits all
    // match. The graph itself is not compared.
    return {p.current_source().stamp(),
            pack_pair(p.indices),
            std::bit_cast<std::uint32_t>(p.value),
            p.left_group,
            p.right_group,
            bits64(p.priority)};
}

// Describes the evaluation in kept (mix and pairs); returns, per pair, its index among the
// kept pairs when the kept outcomes were made under the same mix and the pair is unchanged,
// else -1.
std::vector<std::int64_t> match_kept(ZVcouple_outcomes &kept, const ZVsourcepairs &sources,
                                     const ZVmix &mix, bool weighted) {
    // This description replaces *kept whether or not anything matches. kept's old outcome buffer
    // is carried over by the swap below, so Build::begin can still take it as before.
    ZVcouple_outcomes now;
    now.filled = true;
    now.weighted = weighted;
    for (int i = 0; i < 4; ++i)
        now.weights[static_cast<std::size_t>(i)] = bits64(mix.weights[static_cast<std::size_t>(i)]);
    now.compare_all = mix.compare_all;
    now.values = float_bits(mix.values);
    now.singles = float_bits(mix.singles);
    now.pairs.reserve(sources.size());
    for (const ZVsourcepair &p : sources.pairs)
        now.pairs.push_back(identity(p));
    std::vector<std::int64_t> at(now.pairs.size(), -1);
    // A change in weighted, weights, compare_all, values or singles leaves every entry at -1.
    if (kept.filled && kept.weighted == now.weighted && kept.weights == now.weights &&
        kept.compare_all == now.compare_all && kept.values == now.values &&
        kept.singles == now.singles) {
        // The kept pairs by stamp, the first of equal stamps first.
        thread_local std::vector<std::pair<std::uint64_t, std::int64_t>> by_stamp;
        by_stamp.clear();
        // Entries with stamp 0 are left out, so a pair measured without a stamp never matches.
        for (std::size_t i = 0; i < kept.pairs.size(); ++i)
            if (kept.pairs[i].stamp != 0)
                by_stamp.emplace_back(kept.pairs[i].stamp, static_cast<std::int64_t>(i));
        std::sort(by_stamp.begin(), by_stamp.end());
        for (std::size_t i = 0; i < now.pairs.size(); ++i) {
            const std::uint64_t stamp = now.pairs[i].stamp;
            // Finds the first kept pair with that stamp. With repeated stamps only that first one
            // is tried, and all its fields must then be equal.
            const auto it = std::lower_bound(by_stamp.begin(), by_stamp.end(), stamp,
                                             [](const std::pair<std::uint64_t, std::int64_t> &e,
                                                std::uint64_t s) { return e.first < s; });
            if (it != by_stamp.end() && it->first == stamp &&
                kept.pairs[static_cast<std::size_t>(it->second)] == now.pairs[i])
                at[i] = it->second;
        }
    }
    now.outcomes.swap(kept.outcomes);
    kept = std::move(now);
    return at;
}

} // namespace

// Half the budget for this search's slots: the last search's, moved over slot by slot, take no
// more than the other half.
ZVcouple_outcomes *ZVsearch_outcomes::slot(const ZVmix &mix, bool weighted, std::size_t pairs) {
    // Slots are keyed by the bits of the four weights and by weighted. Tracking values are not in
    // the key; match_kept checks them instead.
    const Key key{bits64(mix.weights[0]), bits64(mix.weights[1]), bits64(mix.weights[2]),
                  bits64(mix.weights[3]), weighted ? 1u : 0u};
    if (const auto it = now_.find(key); it != now_.end())
        return &it->second;
    // The estimated size of a full slot is n(n-1)/2 outcomes plus n pair identities; for example,
    // 50 pairs give 1225 outcomes and 50 identities.
    const std::size_t bytes =
        pairs * (pairs - (pairs > 0)) / 2 * sizeof(ZVcouple_outcomes::Outcome) +
        pairs * sizeof(ZVcouple_outcomes::Pair);
    // A slot that would take this search past half the budget is refused with null. A key already
    // in now_ is returned above, before this check, so it is never refused.
    if (bytes_ + bytes > budget_ / 2)
        return nullptr;
    bytes_ += bytes;
    ZVcouple_outcomes &s = now_[key];
    // A slot of the last search under the same key moves over with its outcomes. Slots of the last
    // search not asked for again are dropped at the next end_search.
    if (const auto it = last_.find(key); it != last_.end()) {
        s = std::move(it->second);
        last_.erase(it);
    }
    return &s;
}

// now_ becomes last_ and the byte count restarts at zero. Only now_ is counted against the budget.
void ZVsearch_outcomes::end_search() {
    last_ = std::move(now_);
    now_.clear();
    bytes_ = 0;
}

void ZVsearch_outcomes::set_budget(std::size_t bytes) {
    // Lowering the budget drops every slot, so none stay that were admitted under the larger one.
    // Raising it keeps them all.
    if (bytes < budget_) {
        last_.clear();
        now_.clear();
        bytes_ = 0;
    }
    budget_ = bytes;
}

// Sums the heap held by both maps' slots, counting their actual buffers rather than the estimates
// slot() adds to bytes_.
std::size_t ZVsearch_outcomes::heap_bytes() const {
    std::size_t bytes = 0;
    for (const auto *m : {&last_, &now_})
        for (const auto &[key, o] : *m)
            bytes += o.heap_bytes();
    return bytes;
}

// The one-mix case of evaluate_together; the mix's cost fields are written through the pointer.
ZVmodelpairs::ZVmodelpairs(const ZVsourcepairs &sources, ZVmixmanager &mix, bool weighted,
                           ZVcouple_outcomes *kept) {
    const ZVmix_evaluation one{&mix, weighted, kept};
    *this = std::move(evaluate_together(sources, {&one, 1}).front());
}

namespace {

using Outcome = ZVcouple_outcomes::Outcome;

// Outcome buffers given back by evaluations on this thread, for the next ones: an evaluation
// of a set of 50 pairs fills 1225 outcomes, and fresh memory for them cost more than the
// comparisons the evaluation has left under a mix met before.
std::vector<std::vector<ZVcouple_outcomes::Outcome>> &spare_outcomes() {
    // The pool is kept per thread, so pool workers never share buffers. end() gives back at most
    // 8.
    thread_local std::vector<std::vector<ZVcouple_outcomes::Outcome>> spare;
    return spare;
}

// Fewer couples than this to compare take less time than handing the rows out to the pool.
constexpr std::size_t kCouplesForALoop = 192;

// Couple (j, k), j < k, at row(k) + j.
std::size_t row(std::size_t k) { return k * (k - 1) / 2; }

// One set being built under one mix: its pairs' graphs, then every couple j < k compared on its
// own (row k holds the couples of k with the earlier pairs), then the costs summed couple by
// couple in that order. A couple of two pairs unchanged since the kept evaluation under this
// mix, in the same order, takes its outcome.
struct Build {
    ZVmodelpairs set;
    ZVmixmanager *mix = nullptr;
    bool weighted = false;
    ZVcouple_outcomes *kept = nullptr;
    // outcome holds couple (j, k) at row(k) + j. was holds, per pair, its index among the kept
    // pairs or -1. before holds the last evaluation's outcomes, laid out by those kept indices.
    std::vector<Outcome> outcome;
    std::vector<std::int64_t> was;
    std::vector<Outcome> before;
    std::vector<bool> needs_graph;
    std::size_t couples = 0; // compared rather than taken

    void begin(const ZVsourcepairs &sources, const ZVmix_evaluation &e) {
        mix = e.mix;
        weighted = e.weighted;
        kept = e.kept;
        const std::size_t n = sources.size();
        set.pairs.resize(n);
        if (!spare_outcomes().empty()) {
            outcome.swap(spare_outcomes().back());
            spare_outcomes().pop_back();
        }
        // n(n-1)/2 entries, all reset to not compared. For example, n = 4 gives 6 entries, with
        // rows starting at row(1) = 0, row(2) = 1 and row(3) = 3.
        outcome.assign(n * (n - (n > 0)) / 2, Outcome{});
        if (kept) {
            // match_kept leaves the old outcomes in *kept, and before then takes them over. kept's
            // outcome buffer stays empty until end() stores the new ones.
            was = match_kept(*kept, sources, *mix, weighted);
            before.swap(kept->outcomes);
        }
        // The couples compared rather than taken; an evaluation of the costs alone needs the
        // graphs of their pairs only.
        needs_graph.assign(n, !e.costs_only);
        couples = 0;
        // Counts the couples that will run a graph comparison; the count later decides between a
        // serial loop and the pool. With costs_only, only the pairs of such couples get graphs.
        for (std::size_t k = 1; k < n; ++k)
            for (std::size_t j = 0; j < k; ++j)
                if (!taken(j, k) && compared(sources.pairs[j], sources.pairs[k])) {
                    ++couples;
                    if (e.costs_only)
                        needs_graph[j] = needs_graph[k] = true;
                }
    }

    // Couple (j, k), j < k, takes its kept outcome.
    bool taken(std::size_t j, std::size_t k) const {
        // Both pairs must be matched and in their kept order, because row(was[k]) + was[j] is an
        // index of that couple only when was[j] < was[k]. For example, was[j] = 3 and was[k] = 1
        // is not taken.
        return !was.empty() && was[k] >= 0 && was[j] >= 0 && was[j] < was[k];
    }
    // A couple not taken is compared unless the mix compares only within a group class.
    bool compared(const ZVpair &j, const ZVpair &k) const {
        return mix->compare_all || same_group_class(j, k);
    }

    // Pair i without its graph; true when it needs one that is not kept.
    bool set_up(const ZVsourcepairs &sources, std::size_t i) {
        // The graph stays empty when this evaluation does not need it. When it does and the cache
        // holds it, find fills it here.
        set.pairs[i] = ZVmodelpair(sources.pairs[i]);
        return needs_graph[i] &&
               !zvgraphcache::find(sources.pairs[i].current_source(), *mix, set.pairs[i].graph);
    }
    void make_graph(const ZVsourcepairs &sources, std::size_t i) {
        // Kept apart from set_up so the missing graphs can be made in parallel; each call writes
        // only its own pair's graph.
        set.pairs[i].graph = zvgraphcache::graph(sources.pairs[i].current_source(), *mix);
    }

    void compare_row(std::size_t k) {
        const std::vector<ZVmodelpair> &pairs = set.pairs;
        const ZVmodelpair &kp = pairs[k];
        // Scratch buffers kept per thread because rows run on pool threads; each call clears them
        // before use.
        thread_local std::vector<ZVgraph_couple> couples;
        thread_local std::vector<std::size_t> index;
        thread_local std::vector<std::array<double, 3>> result;
        couples.clear();
        index.clear();
        for (std::size_t j_index = 0; j_index < k; ++j_index) {
            // A taken couple copies its outcome from before through the kept indices and adds no
            // graph work.
            if (taken(j_index, k)) {
                outcome[row(k) + j_index] = before[row(static_cast<std::size_t>(was[k])) +
                                                   static_cast<std::size_t>(was[j_index])];
                continue;
            }
            const ZVmodelpair &j = pairs[j_index];
            if (!compared(j, kp))
                continue;
            double d;
            if (!mix->compare_all) {
                // Pairs of one class differ only in capitals: the one with more capital sides
                // may be looser by any amount.
                d = kUnusable * (group1_sides(kp) - group1_sides(j));
            } else {
                // Pairs of the same groups need no correction, and neither does a mix with no
                // per-group values.
                d = same_groups(j, kp) || mix->values.empty()
                        ? 0
                        : group_tracking_difference(*mix, kp, j);
            }
            // As j.inconsistency(kp, two-way, (min(d, 0), max(d, 0)), weighted).
            couples.push_back(
                {&j.graph,
                 &kp.graph,
                 {std::min(d, 0.0) + zvcouple::tight_excess(j, kp), std::max(d, 0.0)}});
            index.push_back(j_index);
        }
        result.resize(couples.size());
        // All of this row's couples go to the graph code in one call; result[q] is the (m, s, f)
        // of couples[q].
        two_way_inconsistencies(couples, result.data());
        for (std::size_t q = 0; q < couples.size(); ++q) {
            auto [m, s, f] = result[q];
            // As in ZVmodelpair::inconsistency, only m and s are scaled, and only when m is
            // nonzero.
            if (weighted && m != 0) {
                const double w = pairs[index[q]].priority + kp.priority;
                m *= w;
                s *= w;
            }
            outcome[row(k) + index[q]] = {true, m, s, f};
        }
    }

    // The sums run on one thread in fixed row order, so the totals do not depend on how rows were
    // split among threads.
    void end() {
        const std::vector<ZVmodelpair> &pairs = set.pairs;
        const std::size_t n = pairs.size();
        mix->cost = mix->cost2 = mix->overlap_sum = 0;
        mix->comparisons = 0;
        double worst = 0;
        for (std::size_t k = 1; k < n; ++k) {
            const ZVmodelpair &kp = pairs[k];
            for (std::size_t j_index = 0; j_index < k; ++j_index) {
                const Outcome &o = outcome[row(k) + j_index];
                if (!o.compared)
                    continue;
                const ZVmodelpair &j = pairs[j_index];
                double m = o.m, s = o.s;
                // worst holds the largest |m| so far. A positive m names j first and a negative
                // one names kp first.
                if (m > worst) {
                    mix->worst_first = j;
                    mix->worst_second = kp;
                    worst = std::fabs(m);
                } else if (m < -worst) {
                    mix->worst_first = kp;
                    mix->worst_second = j;
                    worst = std::fabs(m);
                }
                // Unweighted costs count a couple touching a custom group at an eighth. The worst
                // pair is chosen before this scaling.
                if (!weighted && (j.left_group > 1 || j.right_group > 1 || kp.left_group > 1 ||
                                  kp.right_group > 1)) {
                    m *= 0.125;
                    s *= 0.125;
                }
                mix->cost += std::fabs(m);
                mix->cost2 += std::fabs(s);
                mix->overlap_sum += o.f;
                mix->comparisons += 1;
            }
        }
        // cost2 becomes sqrt(sum of f) times (sum of |s| + 2^-10). For example, an f sum of 4 and
        // an |s| sum of 0 give 2 * 2^-10, so a nonzero overlap never yields a zero cost2.
        mix->cost2 = std::sqrt(mix->overlap_sum) * (mix->cost2 + 0.0009765625);
        // The new outcomes go into the slot for the next evaluation under this mix. Without a slot
        // they go back to the spare pool below.
        if (kept)
            kept->outcomes = std::move(outcome);
        // Buffers that still hold memory are returned, up to 8 per thread; any others are freed.
        for (std::vector<Outcome> *buffer : {&before, &outcome})
            if (buffer->capacity() > 0 && spare_outcomes().size() < 8)
                spare_outcomes().push_back(std::move(*buffer));
    }
};

} // namespace

std::vector<ZVmodelpairs>
ZVmodelpairs::evaluate_together(const ZVsourcepairs &sources,
                                std::span<const ZVmix_evaluation> evaluations) {
    const std::size_t n = sources.size(), count = evaluations.size();
    std::vector<Build> builds(count);
    for (std::size_t e = 0; e < count; ++e) {
        ZVmix_evaluation one = evaluations[e];
        // Two evaluations never fill one slot at once (the later compares everything).
        for (std::size_t f = 0; f < e; ++f)
            if (evaluations[f].kept == one.kept)
                one.kept = nullptr;
        builds[e].begin(sources, one);
    }
    // The kept graphs are taken here; the missing ones are made side by side, the most costly
    // step of an evaluation under a mix not met before. The rows are shared out only when they
    // have enough couples to compare: under a mix met before most couples are taken and the
    // few left are quicker than a loop's hand-out.
    std::vector<std::size_t> missing;
    // Index i stands for evaluation i / n, pair i % n. set_up runs on this thread, and only
    // make_graph goes to the pool.
    for (std::size_t i = 0; i < count * n; ++i)
        if (builds[i / n].set_up(sources, i % n))
            missing.push_back(i);
    zvparallel::for_each(missing.size(), [&](std::size_t q) {
        builds[missing[q] / n].make_graph(sources, missing[q] % n);
    });
    std::size_t couples = 0;
    for (const Build &b : builds)
        couples += b.couples;
    // i runs over (row, evaluation) pairs, with rows from the last one (n - 1 couples) down to the
    // first, so the costliest rows are handed out first and the evaluations interleave.
    auto compare_row = [&](std::size_t i) { builds[i % count].compare_row(n - 1 - i / count); };
    if (couples < kCouplesForALoop) {
        for (std::size_t i = 0; i < count * n; ++i)
            compare_row(i);
    } else {
        zvparallel::for_each(count * n, compare_row);
    }
    std::vector<ZVmodelpairs> sets;
    sets.reserve(count);
    // end() runs on this thread in evaluation order, since it uses this thread's spare buffers.
    for (Build &b : builds) {
        b.end();
        sets.push_back(std::move(b.set));
    }
    return sets;
}

// Records each couple j < i of the same unordered groups whose value lies in a band around b's
// value and whose graph dissimilarity is below 20. The square of that dissimilarity is stored.
void ZVmodelpairs::init_similar_models(similar_models &map) const {
    for (std::size_t i = 1; i < pairs.size(); ++i) {
        const ZVmodelpair &b = pairs[i];
        // The band is taken between the two products, so that it is not empty for the negative
        // values most kerning has.
        const float x = b.value * 0.875f, y = b.value * 1.1428572f;
        const float lo = std::min(x, y), hi = std::max(x, y);
        for (std::size_t j = 0; j < i; ++j) {
            const ZVmodelpair &a = pairs[j];
            // Unlike same_group_class, group 1 is not folded here.
            if (std::min(a.left_group, a.right_group) != std::min(b.left_group, b.right_group) ||
                std::max(a.left_group, a.right_group) != std::max(b.left_group, b.right_group))
                continue;
            if (!(lo <= a.value && a.value <= hi))
                continue;
            const double d = a.graph.dissimilarity(b.graph);
            if (d < 20.0)
                map[{static_cast<std::uint16_t>(j), static_cast<std::uint16_t>(i)}] = d * d;
        }
    }
}

// Drops entries whose indices fall outside the set or whose dissimilarity now exceeds 20; a value
// of exactly 20 stays. The other entries add d squared, so a couple that stays similar across
// calls builds up its sum.
void ZVmodelpairs::apply_similar_models(similar_models &map) const {
    for (auto it = map.begin(); it != map.end();) {
        const auto [j, i] = it->first;
        if (j >= pairs.size() || i >= pairs.size()) {
            it = map.erase(it);
            continue;
        }
        const double d = pairs[j].graph.dissimilarity(pairs[i].graph);
        if (d > 20.0) {
            it = map.erase(it);
        } else {
            it->second += d * d;
            ++it;
        }
    }
}

// Collects the breadth just before each pair's max and min index, optionally with 20 seed values,
// and picks the element at trunc(size * q). For example, 10 values and q = 0.9 give k = 9, the
// last one, so the maximum is returned.
float ZVmodelpairs::modelpairs_value_quantile(const ZVmodelpairs &set, bool seed, double q) {
    std::vector<float> values;
    values.reserve(set.pairs.size() * 2 + 20);
    if (seed)
        values.assign(20, kSeed);
    for (const ZVmodelpair &p : set.pairs) {
        const auto count = static_cast<std::int64_t>(p.graph.breadths.size());
        // ZV_UNLIMITED_ROW, index 0 and indices past the end add nothing.
        if (p.graph.max_index != ZV_UNLIMITED_ROW && p.graph.max_index >= 1 &&
            p.graph.max_index <= count)
            values.push_back(p.graph.breadths[p.graph.max_index - 1]);
        if (p.graph.min_index >= 1 && p.graph.min_index <= count)
            values.push_back(p.graph.breadths[p.graph.min_index - 1]);
    }
    if (values.empty())
        return kSeed;
    const auto k = static_cast<std::size_t>(std::trunc(static_cast<double>(values.size()) * q));
    // k = 0 gives the minimum. A k at or past the last element gives the maximum. Otherwise
    // nth_element places the k-th smallest.
    if (k == 0)
        return *std::min_element(values.begin(), values.end());
    if (k + 1 < values.size()) {
        std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(k),
                         values.end());
        return values[k];
    }
    return *std::max_element(values.begin(), values.end());
}

void ZVmodelpairs::advance_modelpair_breadth_indices(ZVmodelpairs &set) {
    // The limit is this set's 0.9 quantile, taken before any index moves. Peaks only ever rise.
    const float limit = modelpairs_value_quantile(set, false, 0.9);
    for (ZVmodelpair &p : set.pairs) {
        advance_index(p.graph.max_index, p.graph.breadths, limit);
        advance_index(p.graph.min_index, p.graph.breadths, limit);
        p.graph.max_index_peak = std::max(p.graph.max_index_peak, p.graph.max_index);
        p.graph.min_index_peak = std::max(p.graph.min_index_peak, p.graph.min_index);
    }
}

// For each of the four indices, compares the breadth after it with a limit derived from the
// breadth before. For example, prev 100 and limit 150 give lim = max(101.5, min(150, 112.5)) =
// 112.5.
void ZVmodelpairs::bump_up_graph_max_breadths(ZVgraph &g, float limit) {
    const auto count = static_cast<std::int64_t>(g.breadths.size());
    for (std::int32_t *index : {&g.max_index, &g.min_index, &g.max_index_peak, &g.min_index_peak}) {
        const std::int64_t i = *index;
        // Indices below 1, or with no breadth after them, are left alone, since both neighbours
        // are read.
        if (i < 1 || i + 1 >= count)
            continue;
        const float prev = g.breadths[i - 1];
        const float lim = std::max(prev * 1.015625f, std::min(limit, prev * 1.125f));
        if (g.breadths[i + 1] < lim)
            advance_index(*index, g.breadths, lim, 8);
    }
}

void ZVmodelpairs::bump_up_max_breadths_a_bit() {
    const float limit = modelpairs_value_quantile(*this, false, 0.8);
    for (ZVmodelpair &p : pairs)
        bump_up_graph_max_breadths(p.graph, limit);
}

// Adds the source pair with those glyphs as a model without rebuilding the set. Limits are unset
// on every pair first, and a contradiction or failed tracking leaves the set empty.
void ZVmodelpairs::quick_add(ZVglyph_pair glyphs, const ZVsourcepairs &sources, ZVmixmanager &mix) {
    for (ZVmodelpair &p : pairs)
        zvcouple::unset_limits(p.graph);
    const auto at = std::find_if(sources.pairs.begin(), sources.pairs.end(),
                                 [&](const ZVsourcepair &s) { return s.indices == glyphs; });
    // Glyphs not among the sources: the set keeps its pairs, with their limits already unset.
    if (at == sources.pairs.end())
        return;
    const auto position = static_cast<std::size_t>(at - sources.pairs.begin());
    ZVmodelpair added(*at, mix);
    const bool special = has_special_group(added);
    // A pair with no custom-group side is checked against each existing model, lower value first.
    // One inconsistency clears the set.
    if (!special) {
        for (const ZVmodelpair &e : pairs) {
            const ZVmodelpair &x = added.value <= e.value ? added : e;
            const ZVmodelpair &y = added.value <= e.value ? e : added;
            if (x.graph.inconsistency(y.graph, false, zvcouple::offsets(mix, x, y))[0] != 0) {
                pairs.clear();
                return;
            }
        }
    }
    // Inserted at its position among the sources, or at the end when the set is shorter.
    pairs.insert(pairs.begin() + static_cast<std::ptrdiff_t>(std::min(position, pairs.size())),
                 std::move(added));
    // A custom-group pair stays only if determine_tracking succeeds with it in the set. Otherwise
    // the set is cleared.
    if (!special || determine_tracking(mix, true, nullptr)) {
        update_required_breadths(mix, 1);
        const float limit = modelpairs_value_quantile(*this, false, 0.8);
        for (ZVmodelpair &p : pairs)
            bump_up_graph_max_breadths(p.graph, limit);
    } else {
        pairs.clear();
    }
}

// The first pass sums each pair's weighted mismatch and counts its contradictions. The alternative
// pass instead keeps the largest priority term. Pairs without mismatch are then erased, and the
// first pass turns mismatch into a score.
void ZVmodelpairs::determine_mismatching_pairs(const ZVtracking &tracking, bool alternative) {
    for (ZVmodelpair &p : pairs) {
        p.mismatch = 0;
        p.mismatch_count = 0;
    }
    for (std::size_t k = 1; k < pairs.size(); ++k) {
        for (std::size_t jj = 0; jj < k; ++jj) {
            ZVmodelpair &j = pairs[jj], &kp = pairs[k];
            if (!tracking.compare_all && !same_group_class(j, kp))
                continue;
            const double m =
                j.graph.inconsistency(kp.graph, false, zvcouple::offsets(tracking, j, kp))[0] *
                (j.priority + kp.priority);
            if (m == 0)
                continue;
            if (!alternative) {
                j.mismatch_count = static_cast<std::uint16_t>(j.mismatch_count + 1);
                kp.mismatch_count = static_cast<std::uint16_t>(kp.mismatch_count + 1);
                j.mismatch += std::fabs(m);
                kp.mismatch += std::fabs(m);
            } else {
                // For example, priorities 1 and 2 give j at least 5 and kp at least 4.
                j.mismatch = std::max(j.mismatch, j.priority + 2 * kp.priority);
                kp.mismatch = std::max(kp.mismatch, kp.priority + 2 * j.priority);
            }
            // A negative m marks j too tight and kp too loose. The flags are not reset in this
            // method, so they stay set across calls on the same pairs.
            if (m < 0) {
                j.too_tight = 1;
                kp.too_loose = 1;
            } else {
                j.too_loose = 1;
                kp.too_tight = 1;
            }
        }
    }
    // Erasing drops every pair with no contradiction and shifts the remaining indices.
    std::erase_if(pairs, [](const ZVmodelpair &p) { return p.mismatch == 0; });
    if (alternative)
        return;
    for (ZVmodelpair &p : pairs) {
        // For example, mismatch 2, count 3 and priority 0.5 give 2.125 * (4 / 0.5) = 17.
        double score = (p.mismatch + 0.125) * ((p.mismatch_count + 1) / p.priority);
        if (p.too_tight && p.too_loose)
            score *= 0.87457275390625;
        else if (p.too_tight)
            score *= 0.99951171875;
        if (has_special_group(p))
            score *= 1.25;
        p.mismatch = score;
    }
}

// Consumes the set. Mismatches are scored and feedback is made for the worst pair; with
// remove_loop, each worst pair is removed in turn and the next is reported. pairs is cleared at
// the end.
ZVfeedbacks ZVmodelpairs::worst_mismatches(const ZVtracking &tracking, bool remove_loop,
                                           bool second_pass) {
    ZVfeedbacks result;
    determine_mismatching_pairs(tracking, false);
    std::uint16_t count = 0;
    // Only pairs above kDefaultPriority count toward last_mismatch_count, and the uint16_t sum
    // wraps past 65535.
    for (const ZVmodelpair &p : pairs)
        if (p.priority > kDefaultPriority)
            count = static_cast<std::uint16_t>(count + p.mismatch_count);
    last_mismatch_count = count;
    if (second_pass && count >= 2)
        determine_mismatching_pairs(tracking, true);

    // The index of the largest mismatch; the first one wins on ties, and a single pair gives 0.
    auto worst = [&]() -> std::size_t {
        std::size_t w = 0;
        for (std::size_t i = 1; i < pairs.size(); ++i)
            if (pairs[i].mismatch > pairs[w].mismatch)
                w = i;
        return w;
    };
    auto add = [&](const ZVfeedback &f) {
        result.remove(f);
        result.add(f);
    };
    last_worst_feedback = ZVfeedback();
    if (!remove_loop) {
        if (!pairs.empty()) {
            const ZVfeedback f = pairs[worst()].model_removal_feedback(tracking, pairs);
            last_worst_feedback = f;
            // A feedback naming only the pair itself contradicts no other model and is not added.
            if (f.pairs.size() != 1 && f.type != 0)
                add(f);
        }
    } else {
        while (!pairs.empty()) {
            const std::size_t w = worst();
            const ZVfeedback f = pairs[w].model_removal_feedback(tracking, pairs);
            if (last_worst_feedback.type == 0)
                last_worst_feedback = f;
            // The loop stops at the first worst pair that contradicts no other model.
            if (f.pairs.size() == 1)
                break;
            if (f.type != 0)
                add(f);
            pairs.erase(pairs.begin() + static_cast<std::ptrdiff_t>(w));
        }
    }
    pairs.clear();
    return result;
}

// side 1 matches on the left glyph and any other side on the right. The value and both bounds are
// reset to the source pair's value.
void ZVmodelpairs::update_values(std::uint16_t glyph, std::int8_t side,
                                 const ZVsourcepairs &sources) {
    for (ZVmodelpair &p : pairs) {
        const bool holds = side == 1 ? p.indices.first == glyph : p.indices.second == glyph;
        if (!holds)
            continue;
        const auto it = std::find_if(sources.pairs.begin(), sources.pairs.end(),
                                     [&](const ZVsourcepair &s) { return s.indices == p.indices; });
        if (it != sources.pairs.end())
            p.value = p.value_min = p.value_max = it->value;
    }
}

// Scores each influencer-to-pair link by the gap between the breadth before the pair's index and
// its limit breadth. It keeps the highest score per pair of pairs, and reports links scoring 80 or
// more as tighter_than between pairs of one class.
ZVfeedbacks ZVmodelpairs::suspicious_req_breadths() const {
    const float q = modelpairs_value_quantile(*this, false, 0.75);
    std::map<std::array<std::uint16_t, 4>, float> scores;
    auto score_of = [&](const ZVgraph &g, std::uint16_t rows, std::int32_t limit_index,
                        std::int32_t index) -> float {
        const auto count = static_cast<std::int64_t>(g.breadths.size());
        // Graphs with fewer than 12 rows, or with a limit index outside the breadths, score 0.
        if (rows < 12 || limit_index < 0 || limit_index >= count)
            return 0;
        const double hi = breadth_at(g, static_cast<std::int64_t>(index) - 1);
        // lo is at least the set's 0.75 quantile. An index outside the breadths makes hi the
        // breadth_at fallback.
        const double lo = std::max(g.breadths[limit_index], q);
        if (!(lo < hi))
            return 0;
        // For example, hi 200 and lo 100 give 100 * (1 - 100 / 200) = 50.
        double score = std::fabs(hi - lo);
        if (lo != 0) {
            const double r = hi / lo;
            if (r > 0)
                score *= 1 - (r > 1 ? lo / hi : r);
        }
        return static_cast<float>(score);
    };
    auto unpack = [](std::uint32_t v) {
        // Reverses the left | right << 16 packing.
        return ZVglyph_pair{static_cast<std::uint16_t>(v & 0xFFFF),
                            static_cast<std::uint16_t>(v >> 16)};
    };
    for (const ZVmodelpair &p : pairs) {
        if (p.influencer_min != ZV_NO_INFLUENCER) {
            const ZVglyph_pair a = unpack(p.influencer_min);
            // The min key puts the influencer first and this pair second; the max key below puts
            // this pair first.
            float &entry = scores[{a.first, a.second, p.indices.first, p.indices.second}];
            entry = std::max(entry, score_of(p.graph, p.graph.min_rows, p.graph.min_limit_index,
                                             p.graph.min_index));
        }
        if (p.influencer_max != ZV_NO_INFLUENCER) {
            const ZVglyph_pair b = unpack(p.influencer_max);
            float &entry = scores[{p.indices.first, p.indices.second, b.first, b.second}];
            entry = std::max(entry, score_of(p.graph, p.graph.max_rows, p.graph.max_limit_index,
                                             p.graph.max_index));
        }
    }
    ZVfeedbacks result;
    for (const auto &[key, score] : scores) {
        if (score < 80.0f)
            continue;
        const ZVmodelpair *a = find_pair(pairs, {key[0], key[1]});
        const ZVmodelpair *b = find_pair(pairs, {key[2], key[3]});
        // Skipped when either pair is no longer in the set, when their classes differ, or when the
        // first has more group-1 sides than the second.
        if (!a || !b || !same_group_class(*a, *b) || group1_sides(*a) > group1_sides(*b))
            continue;
        const ZVsimplepair named[2] = {*a, *b};
        append_feedback(result, ZVfeedback::tighter_than, named, score);
    }
    return result;
}

// For each couple of one class, the two-way s, weighted by both priorities when m is nonzero,
// names a tighter_than feedback beyond ±10 when the group-1 sides allow it.
ZVfeedbacks ZVmodelpairs::imbalances(const ZVtracking &tracking) const {
    ZVfeedbacks result;
    for (std::size_t k = 1; k < pairs.size(); ++k) {
        for (std::size_t jj = 0; jj < k; ++jj) {
            const ZVmodelpair &j = pairs[jj], &kp = pairs[k];
            if (!same_group_class(j, kp))
                continue;
            auto [m, s, f] =
                j.graph.inconsistency(kp.graph, true, zvcouple::offsets(tracking, j, kp));
            if (m != 0) {
                m *= j.priority + kp.priority;
                s *= j.priority + kp.priority;
            }
            if (s > 10.0 && group1_sides(j) >= group1_sides(kp)) {
                ZVfeedback fb;
                fb.type = ZVfeedback::tighter_than;
                fb.urgency = s;
                // A positive s names kp first with urgency s. A negative s names j first through
                // append_feedback with -s.
                fb.pairs = {kp, j};
                result.add(fb);
            } else if (s < -10.0 && group1_sides(j) <= group1_sides(kp)) {
                const ZVsimplepair named[2] = {j, kp};
                append_feedback(result, ZVfeedback::tighter_than, named, -s);
            }
        }
    }
    return result;
}

// Only a mix with zero cost is finalized: tracking is determined and, on success, the required
// breadths are updated. Returns false otherwise.
bool ZVmodelpairs::finalize(ZVmixmanager &mix, bool soften, ZVfeedbacks *feedbacks) {
    if (mix.cost == 0 && determine_tracking(mix, soften, feedbacks)) {
        update_required_breadths(mix, 1);
        return true;
    }
    return false;
}
