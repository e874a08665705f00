// The visible text of an autopair set and the rekerning that edits call for.
#include "engine/model/ZVautopairs.h"

#include "engine/model/ZVparallel.h"
#include "engine/model/ZVsharedmeasurements.h"

#include <algorithm>
#include <atomic>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <numeric>
#include <optional>

using PLXlibNamespaceForZV::ZVglyph;
using PLXlibNamespaceForZV::ZVglyphs;

namespace {

const ZVglyph *glyph_at(const ZVglyphs &glyphs, std::uint16_t g) {
    return g < glyphs.glyphs.size() ? &glyphs.glyphs[g] : nullptr;
}

// Whether the glyphs allow the pair to be kerned at all: no No-kerning side, both outlined,
// some depth.
bool kernable_glyphs(const ZVglyphs &glyphs, ZVglyph_pair p) {
    const ZVglyph *l = glyph_at(glyphs, p.first), *r = glyph_at(glyphs, p.second);
    return l && r && l->tracking_group[1] != -1 && r->tracking_group[0] != -1 && !l->left.empty() &&
           !r->left.empty() && std::min(l->depth(), r->depth()) > 0;
}

void remove_independent(std::vector<ZVsimplepair> &independents, ZVglyph_pair p) {
    const auto it = std::find_if(independents.begin(), independents.end(),
                                 [&](const ZVsimplepair &s) { return s.indices == p; });
    if (it == independents.end())
        return;
    *it = independents.back();
    independents.pop_back();
}

// Counts the pairs autokerned by one operation and remembers the last of them.
struct Kerned {
    int count = 0;
    ZVsimplepair last;
    void add(const ZVsimplepair &p) {
        ++count;
        last = p;
    }
};

} // namespace

// Mix and model pairs are settled first because every pair entered below is autokerned with
// models.mix. A text that is a prefix of the old one adds no pair, and one glyph appended adds
// only its last pair: with V = {a,b}, text {a,b,c} gives just {b,c}. Any other text is walked
// whole. visible_pairs is never cleared, so pairs shown before stay visible.
ZVsimplepair ZVautopairs::set_visible_text(const std::vector<std::uint16_t> &text, ZVmodels &models,
                                           const ZVglyphs &glyphs, ZVcache &cache) {
    models.determine_mix_and_modelpairs(false);
    const std::vector<std::uint16_t> &V = visible_text;
    std::vector<ZVglyph_pair> shown; // the pairs to make visible, in text order
    bool walk_all = true;
    if (!text.empty() && !V.empty()) {
        if (text.size() <= V.size() && std::equal(text.begin(), text.end(), V.begin())) {
            walk_all = false;
        } else if (text.size() == V.size() + 1 && std::equal(V.begin(), V.end(), text.begin())) {
            // Both texts are non-empty and text is one longer, so it has at least two glyphs here.
            shown.push_back({text[text.size() - 2], text.back()});
            walk_all = false;
        }
    }
    visible_text = text;
    if (walk_all) {
        // The first walked pair is {65535, first glyph}, which enter_visible_pair refuses, so only
        // pairs of neighbouring glyphs count.
        std::uint16_t previous = 65535;
        for (const std::uint16_t g : visible_text) {
            shown.push_back({previous, g});
            previous = g;
        }
    }
    std::vector<std::uint32_t> kern;
    for (const ZVglyph_pair &p : shown)
        if (const std::uint32_t i = enter_visible_pair(p, glyphs); i != ZV_NO_RECORD)
            kern.push_back(i);
    autokern_into_cache(kern, models.mix, models.modelpairs.pairs, glyphs, cache);
    Kerned kerned;
    // The count comes from the cache entries found after the writes, so a pair the cache holds no
    // entry for is not counted.
    for (const std::uint32_t i : kern)
        if (const ZVsimplepair *c = cache.find(records[i].indices))
            kerned.add(*c);
    if (kerned.count == 0)
        return no_pair_record();
    return kerned.count == 1 ? kerned.last : whole_kerning_record();
}

// Pairs holding the 65535 sentinel are refused. A pair already visible yields ZV_NO_RECORD even
// when it has a record, so showing it again never rekerns it. The record index is stored even for
// a pair that is not autokernable now, so autokern_visible can test it again later.
std::uint32_t ZVautopairs::enter_visible_pair(ZVglyph_pair p, const ZVglyphs &glyphs) {
    if (p.first == 65535 || p.second == 65535)
        return ZV_NO_RECORD;
    const auto [slot, inserted] = visible_pairs.emplace(p, ZV_NO_RECORD);
    if (!inserted)
        return ZV_NO_RECORD;
    const auto it = lower_bound(p);
    if (it == records.end() || it->indices != p)
        return ZV_NO_RECORD;
    slot->second = static_cast<std::uint32_t>(it - records.begin());
    return it->is_autokernable(glyphs) ? slot->second : ZV_NO_RECORD;
}

// With 2500 indices the rounds hold 1024, 1024 and 452 pairs, and progress hears (1024, 2500),
// (2048, 2500), then (2500, 2500). The cache is written only after the last round, one pair at a
// time, in the order of indices.
void ZVautopairs::autokern_into_cache(const std::vector<std::uint32_t> &indices, const ZVmix &mix,
                                      const std::vector<ZVmodelpair> &modelpairs,
                                      const ZVglyphs &glyphs, ZVcache &cache,
                                      const ZVkerning_progress &progress) {
    // Each record is autokerned on its own; the cache takes them in the given order. Rounds of
    // a fixed size keep the measurements within the budget as they are taken.
    // Pairs whose glyphs face each other with the same sides as another pair's take that
    // pair's measurements instead of measuring them again.
    constexpr std::size_t kRound = 1024;
    std::optional<ZVsharedmeasurements> shared;
    // A single pair has nothing to share with, so no shared measurements are built for it.
    if (indices.size() > 1) {
        std::vector<ZVglyph_pair> pairs;
        pairs.reserve(indices.size());
        for (const std::uint32_t i : indices)
            pairs.push_back(records[i].indices);
        shared.emplace(glyphs, pairs);
    }
    ZVsharedmeasurements *share = shared ? &*shared : nullptr;
    // Within a round the pairs that measure first run first and those of the same sides after
    // them: run side by side on the pool, a twin would measure what its first pair is still
    // measuring instead of taking it. Each record is worked on its own, so the order within the
    // round changes nothing else.
    std::vector<std::size_t> order;
    for (std::size_t from = 0; from < indices.size(); from += kRound) {
        const std::size_t n = std::min(kRound, indices.size() - from);
        order.resize(n);
        // order holds positions into indices, the same positions the shared measurements were
        // built from, which is what measures_first is asked about.
        std::iota(order.begin(), order.end(), from);
        if (share)
            std::stable_partition(order.begin(), order.end(),
                                  [&](std::size_t k) { return share->measures_first(k); });
        zvparallel::for_each(n, [&](std::size_t k) {
            records[indices[order[k]]].autokerned(mix, modelpairs, glyphs, share);
        });
        // Runs after each round has finished on the pool, so dropping measurements never races
        // with their use.
        keep_within_budget();
        if (progress)
            progress(from + n, indices.size());
    }
    for (const std::uint32_t i : indices)
        cache.add_sourcepair(records[i], true); // a pair seen before keeps one entry
}

bool ZVautopairs::set_visible_pair(ZVglyph_pair p, const ZVmix &mix,
                                   const std::vector<ZVmodelpair> &modelpairs,
                                   const ZVglyphs &glyphs, ZVcache &cache) {
    // False when the pair was already visible, holds the sentinel, has no record, or cannot be
    // autokerned now.
    const std::uint32_t i = enter_visible_pair(p, glyphs);
    if (i == ZV_NO_RECORD)
        return false;
    autokern_into_cache({i}, mix, modelpairs, glyphs, cache);
    return true;
}

void ZVautopairs::autokern_visible(ZVmodels &models, const ZVglyphs &glyphs, ZVcache &cache) {
    if (records.empty())
        return;
    models.determine_mix_and_modelpairs(false);
    std::vector<std::uint32_t> kern;
    // Autokernability is tested again because the glyphs may have changed since the pair became
    // visible. The map yields the pairs in ascending order.
    for (const auto &[pair, index] : visible_pairs)
        if (index != ZV_NO_RECORD && records[index].is_autokernable(glyphs))
            kern.push_back(index);
    autokern_into_cache(kern, models.mix, models.modelpairs.pairs, glyphs, cache);
}

void ZVautopairs::autokern_every_pair(ZVmodels &models, const ZVglyphs &glyphs, ZVcache &cache,
                                      const ZVkerning_progress &progress) {
    if (records.empty())
        return;
    models.determine_mix_and_modelpairs(false);
    std::vector<std::uint32_t> kern;
    for (std::size_t i = 0; i < records.size(); ++i)
        if (records[i].is_autokernable(glyphs))
            kern.push_back(static_cast<std::uint32_t>(i));
    autokern_into_cache(kern, models.mix, models.modelpairs.pairs, glyphs, cache, progress);
}

// at must be the lower bound of pair so that records stay ascending. When a record goes in at 5, a
// stored 5 becomes 6 and a 4 stays 4. ZV_NO_RECORD is never shifted.
std::uint32_t ZVautopairs::insert_record(records_type::iterator at, ZVglyph_pair pair) {
    const auto index = static_cast<std::uint32_t>(at - records.begin());
    ZVsimplepair head;
    head.indices = pair;
    head.frequency = ZV_UNKNOWN_FREQUENCY;
    records.insert(at, ZVautopair(head));
    // Every index from the insertion point on names the record one place further up.
    auto shift = [&](std::uint32_t &i) {
        if (i != ZV_NO_RECORD && i >= index)
            ++i;
    };
    for (auto &[p, i] : visible_pairs)
        shift(i);
    for (std::uint32_t &i : candidates)
        shift(i);
    for (std::uint32_t &i : suggestions)
        shift(i);
    for (std::uint32_t &i : diverse)
        shift(i);
    return index;
}

// The count and the returned head come only from pairs autokerned here. A pair that was a model is
// not autokerned or counted, and nothing at all is kerned while the cache is invalid.
ZVsimplepair ZVautopairs::set_autos(const std::vector<ZVglyph_pair> &pairs, ZVcache &cache,
                                    std::vector<ZVsimplepair> &independents, const ZVglyphs &glyphs,
                                    ZVmodels &models, bool keep_kerned) {
    Kerned kerned;
    for (const ZVglyph_pair &p : pairs) {
        // Pairs whose glyphs refuse kerning leave the independents and the cache, and their
        // records are left as they are.
        if (!kernable_glyphs(glyphs, p)) {
            remove_independent(independents, p);
            cache.remove_pair(p);
            continue;
        }
        auto r = find_pair(p);
        if (r == records.end()) {
            const auto v = visible_pairs.find(p);
            const bool visible = v != visible_pairs.end();
            // An unseen pair that is neither visible nor asked for with keep_kerned gets no record
            // and is skipped.
            if (!visible && !keep_kerned)
                continue;
            const std::uint32_t index = insert_record(lower_bound(p), p);
            if (visible)
                v->second = index;
            r = records.begin() + index;
        } else if (r->properties.kind() == ZV_USER_SET_AUTO) {
            // A pair already handed to autokerning is left alone.
            continue;
        }
        // Only records of unknown frequency enter user_set_pairs, each pair once. deactivate_pair
        // takes them out on the same test.
        if (r->frequency == ZV_UNKNOWN_FREQUENCY &&
            std::find(user_set_pairs.begin(), user_set_pairs.end(), p) == user_set_pairs.end())
            user_set_pairs.push_back(p);
        r->activate(glyphs);
        if (models.remove_pair(p, false)) {
            // The fit no longer holds: rebuilt from the remaining models when next needed.
            models.modelpairs = ZVmodelpairs();
            models.second_modelpairs = ZVmodelpairs();
            models.mixes.clear();
            r->properties.set_kind(ZV_USER_SET_AUTO);
            cache.valid = false;
            continue;
        }
        remove_independent(independents, p);
        if (!cache.valid)
            continue;
        if (r->is_autokernable(glyphs)) {
            // r->autokerned is only ever called with mix and model pairs settled first.
            models.determine_mix_and_modelpairs(false);
            r->autokerned(models.mix, models.modelpairs.pairs, glyphs);
            cache.add_sourcepair(*r, true);
            // The record is passed as its ZVsimplepair head, in engine units.
            kerned.add(*r);
        } else {
            cache.remove_pair(p);
        }
    }
    if (kerned.count == 0)
        return no_pair_record();
    return kerned.count == 1 ? kerned.last : whole_kerning_record();
}

void ZVautopairs::deactivate_pair(ZVglyph_pair p) {
    const auto r = find_pair(p);
    if (r == records.end())
        return;
    // Mirrors set_autos: only records of unknown frequency were added to user_set_pairs.
    if (r->frequency == ZV_UNKNOWN_FREQUENCY) {
        const auto u = std::find(user_set_pairs.begin(), user_set_pairs.end(), p);
        if (u != user_set_pairs.end())
            user_set_pairs.erase(u);
    }
    r->properties.set_kind(ZV_AUTOKERNED);
    r->sources.clear();
}

void ZVautopairs::set_tracking_group_and_rekern(std::uint16_t glyph, std::int8_t side,
                                                std::int16_t group, ZVmodels &models,
                                                const ZVglyphs &glyphs, ZVcache &cache) {
    models.determine_mix_and_modelpairs(false);
    // Side 1 sets left_group on records with the glyph first. Any other side sets right_group on
    // records with the glyph second.
    auto set_group = [&](ZVautopair &r) {
        if (side == 1)
            r.left_group = group;
        else
            r.right_group = group;
    };
    auto rekern = [&](ZVautopair &r) {
        set_group(r);
        // A record out of autokerning only takes the group. It is reactivated only when the group
        // is -1 and the cache still holds it as a model.
        if (r.properties.kind() == ZV_AUTOKERNED) {
            if (group == -1) {
                // A former model stays kerned: active again, with the glyphs' depth (a source
                // pair's record never had it), and in the group just given.
                const ZVsimplepair *c = cache.find(r.indices);
                if (c && c->properties.kind() == ZV_MODEL) {
                    r.activate(glyphs);
                    // The group is set again after activate, so the record ends in the group just
                    // given.
                    set_group(r);
                }
            }
            return;
        }
        // Only visible pairs are rekerned, and only while the cache is valid. With group -1 an
        // active record takes the group but keeps its cache entry as it was.
        if (group != -1 && !r.is_not_to_be_autokerned(glyphs) && visible_pairs.count(r.indices) &&
            cache.valid) {
            r.autokerned(models.mix, models.modelpairs.pairs, glyphs);
            cache.add_sourcepair(r, true);
        }
    };
    if (side == 1) {
        // Records are ascending by pair, so those with the glyph first form one run starting at
        // {glyph, 0}. Records with the glyph second are spread out, so the other side scans them
        // all.
        for (auto it = lower_bound({glyph, 0}); it != records.end() && it->indices.first == glyph;
             ++it)
            rekern(*it);
    } else {
        for (ZVautopair &r : records)
            if (r.indices.second == glyph)
                rekern(r);
    }
}

void ZVautopairs::update_glyph_shape_and_rekern(std::uint16_t glyph, const ZVglyphs &glyphs,
                                                ZVmodels &models, ZVcache &cache) {
    models.determine_mix_and_modelpairs(false);
    const ZVglyph *g = glyph_at(glyphs, glyph);
    // A glyph past the end of the glyph list counts as having no outline.
    const bool outlined = g && !g->left.empty();
    for (ZVautopair &r : records) {
        if (r.indices.first != glyph && r.indices.second != glyph)
            continue;
        // Measurements are dropped for every pair holding the glyph, visible or not. Only visible
        // autokernable pairs are measured again at once.
        r.sources.clear();
        if (!outlined)
            cache.remove_pair(r.indices);
        else if (r.is_autokernable(glyphs) && visible_pairs.count(r.indices)) {
            r.autokerned(models.mix, models.modelpairs.pairs, glyphs);
            cache.add_sourcepair(r, true);
        }
    }
}

void ZVautopairs::remove_sources_for_glyph(std::uint16_t glyph) {
    for (ZVautopair &r : records)
        if (r.indices.first == glyph || r.indices.second == glyph)
            r.sources.clear();
}

ZVsimplepair ZVautopairs::autokerned_pair(ZVglyph_pair p, const ZVglyphs &glyphs, const ZVmix &mix,
                                          const std::vector<ZVmodelpair> &modelpairs) const {
    const auto it = lower_bound(p);
    if (it == records.end() || it->indices != p) {
        ZVsimplepair none;
        none.indices = {65535, 65535};
        return none;
    }
    // The copy is autokerned, so the stored record and its measurements stay untouched. The result
    // is the copy's head.
    ZVautopair copy = *it;
    copy.autokerned(mix, modelpairs, glyphs);
    return copy;
}

int ZVautopairs::autospacing_adjustment(std::uint16_t glyph, std::int8_t side,
                                        const std::vector<std::uint16_t> &partners,
                                        ZVmodels &models, const ZVglyphs &glyphs) const {
    models.determine_mix_and_modelpairs(false);
    const ZVglyph *g = glyph_at(glyphs, glyph);
    if (partners.empty() || !g)
        return 0;
    const ZVmix &mix = models.mix;
    const std::vector<ZVmodelpair> &mp = models.modelpairs.pairs;
    // This is the lowest shift allowed. A depth of 41 gives limit -20, so the downward search
    // stops after trying -19.
    const int limit = -static_cast<int>(0.5 * g->depth());
    // Trial shifts beyond the search width can change nothing the measurements see.
    const double widest = glyphs.scale > 0 ? glyphs.max_width / glyphs.scale : 0;
    int k = 0, result = 0;
    double best = DBL_MAX, plus = 0, minus = 0, s0 = 0;
    bool first = true;
    // Each evaluation sums, over partners present in the glyph list, the positive deviations of
    // the trial value k into plus and the magnitudes of the negative ones into minus. result keeps
    // the first k whose total beat every earlier one.
    auto evaluate = [&] {
        plus = minus = 0;
        for (const std::uint16_t q : partners) {
            ZVsimplepair head;
            head.indices = side != 0 ? ZVglyph_pair{glyph, q} : ZVglyph_pair{q, glyph};
            head.frequency = ZV_UNKNOWN_FREQUENCY;
            if (!glyph_at(glyphs, q))
                continue;
            ZVautopair t(head);
            const double d = t.deviation_for_value(mix, mp, glyphs, static_cast<float>(k));
            plus += std::max(d, 0.0);
            minus -= std::min(d, 0.0);
        }
        if (first) {
            s0 = plus;
            first = false;
        }
        const double total = plus + minus;
        if (total < best)
            result = k;
        best = std::min(best, total);
    };
    evaluate();
    // The upward search stops when minus has reached the best total, or when k + 1 would pass
    // widest. With widest 3.5 it tries at most k = 3, and with no positive scale only k = 0. After
    // a stop on minus, the downward search follows only when the unshifted plus s0 was below the
    // best total.
    while (k >= 0) {
        if (minus >= best) {
            if (s0 >= best)
                return result;
            k = 0;
            break;
        }
        if (k + 1 > widest)
            return result;
        ++k;
        evaluate();
    }
    // The downward search continues while plus stays below the best total and the next shift stays
    // above limit.
    for (;;) {
        if (plus >= best || k - 1 <= limit)
            return result;
        --k;
        evaluate();
    }
}

std::size_t ZVautopairs::kept_bytes() const {
    // Counts the records vector by capacity and each sources vector by capacity, plus the sources'
    // heap bytes. keep_within_budget weighs only the heap bytes.
    std::size_t bytes = records.capacity() * sizeof(ZVautopair);
    for (const ZVautopair &r : records) {
        bytes += r.sources.capacity() * sizeof(ZVsource);
        for (const ZVsource &s : r.sources)
            bytes += s.heap_bytes();
    }
    return bytes;
}

namespace {

std::atomic<std::size_t> &kept_budget_setting() {
    static std::atomic<std::size_t> bytes = [] {
        const char *mb = std::getenv("ZV_KEPT_BUDGET_MB");
        // The variable is read once, on first use, as megabytes shifted up by 20: "256" gives
        // 268435456 bytes. Text strtoull cannot read gives 0, which keeps no measurement.
        return mb && *mb ? static_cast<std::size_t>(std::strtoull(mb, nullptr, 10)) << 20
                         : std::size_t{1152} << 20;
    }();
    return bytes;
}

} // namespace

std::size_t default_kept_budget() { return kept_budget_setting().load(std::memory_order_relaxed); }

void set_default_kept_budget(std::size_t bytes) {
    // Each set copies the default into kept_budget when it is constructed, so sets that already
    // exist keep their budget.
    kept_budget_setting().store(bytes, std::memory_order_relaxed);
}

// Records read or measured since the last call are stamped with the new round and their touched
// flag is cleared. The bytes counted are the sources' heap bytes only.
void ZVautopairs::keep_within_budget() {
    ++budget_round_;
    std::size_t bytes = 0;
    for (ZVautopair &r : records) {
        if (r.touched) {
            r.last_used = budget_round_;
            r.touched = false;
        }
        for (const ZVsource &s : r.sources)
            bytes += s.heap_bytes();
    }
    if (bytes <= kept_budget)
        return;
    std::vector<std::uint32_t> order;
    for (std::size_t i = 0; i < records.size(); ++i)
        if (!records[i].sources.empty())
            order.push_back(static_cast<std::uint32_t>(i));
    // The stable sort keeps record order among records stamped in the same round, so the same work
    // always drops the same measurements.
    std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
        return records[a].last_used < records[b].last_used;
    });
    // With the default 1152 MB the target is 864 MB. A budget of 0 drops every measurement.
    const std::size_t target = kept_budget - kept_budget / 4;
    for (const std::uint32_t i : order) {
        if (bytes <= target)
            break;
        // All of a record's measurements go together, so the total may end below the target. drop
        // returns the bytes it freed.
        for (ZVsource &s : records[i].sources)
            bytes -= s.drop();
    }
}

ZVfeedback ZVautopairs::added_composites_pairs() const {
    ZVfeedback f;
    f.type = ZVfeedback::composite_pairs_added;
    // Lists active records with both groups set (not -1) whose frequency marks a composites pair,
    // in ascending pair order.
    for (const ZVautopair &r : records)
        if (r.properties.kind() != ZV_AUTOKERNED && r.left_group != -1 && r.right_group != -1 &&
            r.frequency == ZV_COMPOSITES_FREQUENCY)
            f.pairs.push_back(r);
    return f;
}
