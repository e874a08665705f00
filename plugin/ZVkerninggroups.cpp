/*
 * Rebuilds kerning groups from the kerning targets and writes one master's kerning under them.
 * Sides indexes every master's targets per glyph side as sorted rows with offsets. group_sides
 * walks the candidate sides from heaviest to lightest and puts each into the first group whose
 * every member it is alike with. make_kerning_groups runs this once for right sides (a pair's
 * first glyph) and once for left sides (its second). grouped_kerning and final_master_kerning turn
 * targets and the font's own pairs into class pairs, exceptions and class_given entries, and
 * font_pairs_after sorts old pairs by what that kerning gives them.
 */
#include "plugin/ZVkerninggroups.h"

#include <algorithm>
#include <cstdlib>
#include <tuple>

namespace {

// A side whose order.glyph_id equals this never becomes a grouping candidate.
constexpr std::uint16_t kNoGlyphId = 65535;

/// One target seen from one side: the partner across the pair and the value.
struct Partner {
    std::uint16_t partner = 0;
    std::int32_t value = 0;
};

/// The sides of one orientation (right sides: the left glyphs of pairs; left sides: the right
/// glyphs), each with its targets per master sorted by partner.
class Sides {
  public:
    // For each master it collects (side, partner, value) and skips indices outside `glyphs`. It
    // sorts them and counts rows per side into begin_[m][side + 1], then takes a running sum.
    // Example: sides 0, 0, 2 with glyphs = 3 give counts [0,2,0,1] and offsets [0,2,2,3], so side
    // 0 owns rows 0–1 and side 2 owns row 2.
    Sides(const std::vector<std::vector<ZVkerningtarget>> &masters, std::size_t glyphs,
          bool right_sides)
        : begin_(masters.size()), rows_(masters.size()), weight_(glyphs, 0),
          has_target_(glyphs, false) {
        for (std::size_t m = 0; m < masters.size(); ++m) {
            std::vector<std::tuple<std::uint16_t, std::uint16_t, std::int32_t>> seen;
            seen.reserve(masters[m].size());
            for (const ZVkerningtarget &t : masters[m]) {
                const std::uint16_t side = right_sides ? t.pair.first : t.pair.second;
                const std::uint16_t partner = right_sides ? t.pair.second : t.pair.first;
                if (side >= glyphs || partner >= glyphs)
                    continue;
                seen.emplace_back(side, partner, t.value);
                // The weight is summed over all masters; group_sides orders candidates by it.
                weight_[side] +=
                    static_cast<std::int64_t>(counted_frequency(t.frequency)) * std::abs(t.value);
                has_target_[side] = true;
            }
            // Sorting by side, then partner, keeps each side's rows in partner order, which the
            // merge walk in alike needs.
            std::sort(seen.begin(), seen.end());
            begin_[m].assign(glyphs + 1, 0);
            rows_[m].reserve(seen.size());
            for (const auto &[side, partner, value] : seen) {
                ++begin_[m][side + 1];
                rows_[m].push_back({partner, value});
            }
            for (std::size_t g = 0; g < glyphs; ++g)
                begin_[m][g + 1] += begin_[m][g];
        }
        // Each side's targeted partners, counted once whatever the masters.
        partners_.assign(glyphs, 0);
        // A partner targeted in several masters counts once here, matching the distinct count of
        // shared partners in alike.
        std::vector<std::uint16_t> seen_partners;
        for (std::size_t g = 0; g < glyphs; ++g) {
            if (!has_target_[g])
                continue;
            seen_partners.clear();
            for (std::size_t m = 0; m < rows_.size(); ++m)
                for (std::uint32_t i = begin_[m][g]; i < begin_[m][g + 1]; ++i)
                    seen_partners.push_back(rows_[m][i].partner);
            partners_[g] = distinct(seen_partners);
        }
    }

    std::int64_t weight(std::uint16_t side) const { return weight_[side]; }
    bool has_target(std::uint16_t side) const { return has_target_[side]; }

    /// Two sides are alike when they share enough partners targeted with both (at least
    /// ZV_GROUPING_MIN_SHARED, and at least a quarter of the smaller side's targeted partners),
    /// and on each of them their targets differ by at most `tolerance` in every master.
    bool alike(std::uint16_t a, std::uint16_t b, double tolerance) const {
        // Merges the two sides' partner-sorted rows one master at a time. A shared partner whose
        // values differ by more than `tolerance` in any master rejects the pair at once. shared_
        // gathers partners over all masters, and distinct counts each partner once.
        shared_.clear();
        for (std::size_t m = 0; m < rows_.size(); ++m) {
            const std::vector<Partner> &rows = rows_[m];
            std::uint32_t i = begin_[m][a], j = begin_[m][b];
            const std::uint32_t ie = begin_[m][a + 1], je = begin_[m][b + 1];
            while (i != ie && j != je) {
                if (rows[i].partner < rows[j].partner) {
                    ++i;
                } else if (rows[j].partner < rows[i].partner) {
                    ++j;
                } else {
                    if (std::abs(static_cast<double>(rows[i].value) - rows[j].value) > tolerance)
                        return false;
                    shared_.push_back(rows[i].partner);
                    ++i;
                    ++j;
                }
            }
        }
        // Example with ZV_GROUPING_MIN_SHARED = 3: 3 shared partners against a smaller side of 12
        // targeted partners passes, since 12 ≤ 4·3; against 13 it fails.
        return enough_evidence(distinct(shared_), std::min(partners_[a], partners_[b]));
    }

  private:
    /// The number of distinct values (sorts them).
    static std::size_t distinct(std::vector<std::uint16_t> &v) {
        std::sort(v.begin(), v.end());
        return static_cast<std::size_t>(std::unique(v.begin(), v.end()) - v.begin());
    }

    std::vector<std::vector<std::uint32_t>> begin_; ///< [master][side] → first row; one past
    std::vector<std::vector<Partner>> rows_;        ///< [master] rows of all sides
    std::vector<std::int64_t> weight_;
    std::vector<bool> has_target_;
    std::vector<std::size_t> partners_;         ///< per side: its distinct targeted partners
    mutable std::vector<std::uint16_t> shared_; ///< scratch of alike
};

/// The greedy grouping of one orientation; fills `groups` and `group_of`.
void group_sides(const Sides &sides, const ZVglyphorder &order, std::uint8_t groupable_bit,
                 double tolerance, std::vector<ZVkerninggroup> &groups,
                 std::vector<std::int32_t> &group_of) {
    const std::size_t n = order.glyph_id.size();
    const auto glyph_id = [&](std::uint16_t g) { return order.glyph_id[g]; };
    std::vector<std::uint16_t> candidates;
    // A candidate must have a glyph id that is not kNoGlyphId and names a glyph, carry the
    // orientation's groupable bit, and have at least one target.
    for (std::size_t g = 0; g < n; ++g) {
        const auto side = static_cast<std::uint16_t>(g);
        if (glyph_id(side) != kNoGlyphId && glyph_id(side) < order.names.size() &&
            g < order.groupable.size() && (order.groupable[g] & groupable_bit) &&
            sides.has_target(side))
            candidates.push_back(side);
    }
    // Heaviest sides come first, so they start groups and lighter sides join them. Ties fall back
    // to glyph id, then engine index, which makes the result deterministic.
    std::sort(candidates.begin(), candidates.end(), [&](std::uint16_t a, std::uint16_t b) {
        if (sides.weight(a) != sides.weight(b))
            return sides.weight(a) > sides.weight(b);
        return std::make_pair(glyph_id(a), a) < std::make_pair(glyph_id(b), b);
    });
    // Glyphs past the end of order.kind count as kind 0.
    const auto kind = [&](std::uint16_t g) -> std::uint16_t {
        return g < order.kind.size() ? order.kind[g] : 0;
    };
    std::vector<std::vector<std::uint16_t>> made;
    // The grouping is greedy and depends on order: a side alike with two groups joins whichever
    // was made first, and it must be alike with every member, not just one.
    for (std::uint16_t side : candidates) {
        bool joined = false;
        for (std::vector<std::uint16_t> &group : made) {
            // Shared partners alone join a figure or a comma with a letter kerned alike on a few
            // pairs; a designer's group holds glyphs of one kind.
            if (kind(group.front()) == kind(side) &&
                std::all_of(group.begin(), group.end(), [&](std::uint16_t member) {
                    return sides.alike(side, member, tolerance);
                })) {
                group.push_back(side);
                joined = true;
                break;
            }
        }
        if (!joined)
            made.push_back({side});
    }
    const auto in_glyph_order = [&](std::uint16_t a, std::uint16_t b) {
        return std::make_pair(glyph_id(a), a) < std::make_pair(glyph_id(b), b);
    };
    for (std::vector<std::uint16_t> &group : made)
        std::sort(group.begin(), group.end(), in_glyph_order);
    // Singletons are dropped only after the groups are built, so a side that found no partner
    // still stays ungrouped.
    std::erase_if(made, [](const auto &group) { return group.size() < 2; });
    std::sort(made.begin(), made.end(),
              [&](const auto &a, const auto &b) { return in_glyph_order(a.front(), b.front()); });
    // A group's index is its position after sorting by first member; group_of keeps -1 for each
    // side outside every group.
    group_of.assign(n, -1);
    groups.clear();
    for (std::vector<std::uint16_t> &members : made) {
        for (std::uint16_t g : members)
            group_of[g] = static_cast<std::int32_t>(groups.size());
        groups.push_back({order.names[glyph_id(members.front())], std::move(members)});
    }
}

} // namespace

// Both conditions must hold: an absolute floor and a quarter of the smaller side's distinct
// targeted partners.
bool enough_evidence(std::size_t shared, std::size_t smaller_side_partners) {
    return shared >= ZV_GROUPING_MIN_SHARED && 4 * shared >= smaller_side_partners;
}

// Example: 8 per 1000 em in a 2048-unit font gives 16.384 font units.
double grouping_tolerance(std::uint32_t units_per_em, double per_1000_em) {
    return per_1000_em * units_per_em / 1000.0;
}

ZVkerninggroups make_kerning_groups(const std::vector<std::vector<ZVkerningtarget>> &masters,
                                    const ZVglyphorder &order, double tolerance) {
    ZVkerninggroups out;
    const std::size_t n = order.glyph_id.size();
    // Right sides use groupable bit 2 and the pair's first glyph; left sides use bit 1 and the
    // second glyph.
    group_sides(Sides(masters, n, true), order, 2, tolerance, out.right_sides, out.right_side_of);
    group_sides(Sides(masters, n, false), order, 1, tolerance, out.left_sides, out.left_side_of);
    return out;
}

namespace {

// Indices beyond the table count as ungrouped.
std::int32_t group_of(const std::vector<std::int32_t> &of, std::uint16_t g) {
    return g < of.size() ? of[g] : -1;
}

} // namespace

// The lower_bound needs class_entries sorted by (left_group, right_group); the key's value is
// ignored by the comparison.
const ZVclassentry *covering_class_pair(const ZVwrittenkerning &kerning,
                                        const ZVkerninggroups &groups, ZVglyph_pair pair) {
    const std::int32_t l = group_of(groups.right_side_of, pair.first);
    const std::int32_t r = group_of(groups.left_side_of, pair.second);
    if (l < 0 || r < 0)
        return nullptr;
    const ZVclassentry key{static_cast<std::uint32_t>(l), static_cast<std::uint32_t>(r), 0};
    const auto it = std::lower_bound(kerning.class_entries.begin(), kerning.class_entries.end(),
                                     key, [](const ZVclassentry &a, const ZVclassentry &b) {
                                         return std::tie(a.left_group, a.right_group) <
                                                std::tie(b.left_group, b.right_group);
                                     });
    return it != kerning.class_entries.end() && it->left_group == key.left_group &&
                   it->right_group == key.right_group
               ? &*it
               : nullptr;
}

namespace {

/// The value a written class pair gives a glyph pair, or nullptr.
const std::int32_t *class_value(const ZVwrittenkerning &kerning, const ZVkerninggroups &groups,
                                ZVglyph_pair pair) {
    const ZVclassentry *c = covering_class_pair(kerning, groups, pair);
    return c ? &c->value : nullptr;
}

} // namespace

// The first pass votes per group pair and writes class entries in (left, right) order, as
// covering_class_pair requires. The second pass files each target as class_given or as a glyph
// entry against those entries.
ZVwrittenkerning grouped_kerning(const std::vector<ZVkerningtarget> &targets,
                                 const ZVkerninggroups &groups) {
    // Votes of the grouped targets: (left group, right group, value) with counted frequency.
    struct Vote {
        std::uint32_t left, right;
        std::int32_t value;
        std::uint32_t frequency;
    };
    std::vector<Vote> votes;
    for (const ZVkerningtarget &t : targets) {
        const std::int32_t l = group_of(groups.right_side_of, t.pair.first);
        const std::int32_t r = group_of(groups.left_side_of, t.pair.second);
        if (l >= 0 && r >= 0)
            votes.push_back({static_cast<std::uint32_t>(l), static_cast<std::uint32_t>(r), t.value,
                             counted_frequency(t.frequency)});
    }
    std::sort(votes.begin(), votes.end(), [](const Vote &a, const Vote &b) {
        return std::tie(a.left, a.right, a.value) < std::tie(b.left, b.right, b.value);
    });

    ZVwrittenkerning out;
    for (std::size_t i = 0; i < votes.size();) {
        std::size_t j = i;
        std::size_t targeted = 0;
        std::int32_t best = 0;
        std::uint64_t best_frequency = 0;
        bool any = false;
        while (j < votes.size() && votes[j].left == votes[i].left &&
               votes[j].right == votes[i].right) {
            // Each run of equal values sums its counted frequency. Example: -20 with total 5, 20
            // with 5, -10 with 3: -20 and 20 tie on frequency and magnitude, and key(-20) =
            // (20,-20) < (20,20), so -20 wins.
            std::size_t k = j;
            std::uint64_t frequency = 0;
            while (k < votes.size() && votes[k].left == votes[j].left &&
                   votes[k].right == votes[j].right && votes[k].value == votes[j].value)
                frequency += votes[k++].frequency;
            const std::int32_t v = votes[j].value;
            const auto key = [](std::int32_t x) { return std::make_pair(std::abs(x), x); };
            if (!any || frequency > best_frequency ||
                (frequency == best_frequency && key(v) < key(best))) {
                best = v;
                best_frequency = frequency;
                any = true;
            }
            targeted += k - j;
            j = k;
        }
        // A winning 0 writes no class pair, so that group pair's targets are handled in the second
        // pass as if ungrouped. Untargeted pairs are the members product minus the votes. Example:
        // groups of 3 and 4 with 5 votes add 7.
        if (best != 0) {
            out.class_entries.push_back({votes[i].left, votes[i].right, best});
            out.untargeted_pairs += groups.right_sides[votes[i].left].members.size() *
                                        groups.left_sides[votes[i].right].members.size() -
                                    targeted;
        }
        i = j;
    }

    for (const ZVkerningtarget &t : targets) {
        const std::int32_t *given = class_value(out, groups, t.pair);
        const std::uint32_t f = counted_frequency(t.frequency);
        // A target the class pair gives exactly is not written; its weight f × |value| is what its
        // class pair's removal would cost it.
        if (given && t.value == *given) {
            out.class_given.push_back(
                {t.pair, t.value, f * std::abs(static_cast<std::int64_t>(t.value)), f,
                 is_never_dropped(t)});
            continue;
        }
        // An ungrouped zero target writes nothing unless keeps_zero asks for it. A zero under a
        // nonzero class pair still becomes an exception.
        if (!given && t.value == 0 && !t.keeps_zero)
            continue;
        // Example: class value -30, target -50, counted frequency 4 gives weight 4 × 20 = 80.
        const std::int64_t change =
            std::abs(static_cast<std::int64_t>(t.value) - (given ? *given : 0));
        out.glyph_entries.push_back({t.pair, t.value, f * change, f, is_never_dropped(t)});
    }
    std::sort(out.glyph_entries.begin(), out.glyph_entries.end(),
              [](const ZVkerningentry &a, const ZVkerningentry &b) { return a.pair < b.pair; });
    return out;
}

ZVwrittenkerning final_master_kerning(const std::vector<ZVkerningtarget> &targets,
                                      const std::vector<ZVkerningtarget> &others,
                                      const ZVkerninggroups *groups, double tolerance) {
    ZVwrittenkerning out = groups ? grouped_kerning(targets, *groups) : flat_kerning(targets);
    // Remembers how many entries came from targets, so the re-sort below runs only when others
    // added some.
    const std::size_t targeted = out.glyph_entries.size();
    for (const ZVkerningtarget &o : others) {
        const std::int32_t *given = groups ? class_value(out, *groups, o.pair) : nullptr;
        // The guard keeps the count from going below zero.
        if (given && out.untargeted_pairs > 0)
            --out.untargeted_pairs; // not untargeted: it had a value of its own
        const std::int64_t change =
            std::abs(static_cast<std::int64_t>(o.value) - (given ? *given : 0));
        // The weight starts as the bare change, not multiplied by frequency; from_font marks the
        // entry as the font's own pair.
        ZVkerningentry e{o.pair, o.value, change, counted_frequency(o.frequency), false};
        e.from_font = true;
        // Example: with tolerance 16.384, a class value of -40 and the font's -50 give a change of
        // 10, so the pair is left to the class pair. Its weight then becomes frequency × |value|,
        // as for targets.
        if (given && static_cast<double>(change) <= tolerance) {
            e.weight = e.frequency * std::abs(static_cast<std::int64_t>(o.value));
            out.class_given.push_back(e);
            continue;
        }
        out.glyph_entries.push_back(e);
    }
    const auto by_pair = [](const ZVkerningentry &a, const ZVkerningentry &b) {
        return a.pair < b.pair;
    };
    if (out.glyph_entries.size() != targeted)
        std::sort(out.glyph_entries.begin(), out.glyph_entries.end(), by_pair);
    std::sort(out.class_given.begin(), out.class_given.end(), by_pair);
    return out;
}

ZVfontpairs font_pairs_after(const std::vector<std::pair<ZVglyph_pair, std::int32_t>> &font_pairs,
                             const std::vector<ZVkerningtarget> &targets,
                             const ZVwrittenkerning &written, const ZVkerninggroups &groups) {
    ZVfontpairs out;
    const auto &entries = written.glyph_entries;
    // Two cursors walk targets and glyph entries alongside font_pairs, so all three must be
    // ascending by pair.
    std::size_t t = 0, e = 0;
    for (const auto &[pair, before] : font_pairs) {
        while (t < targets.size() && targets[t].pair < pair)
            ++t;
        while (e < entries.size() && entries[e].pair < pair)
            ++e;
        const bool has_entry = e < entries.size() && entries[e].pair == pair;
        const std::int32_t *by_class = has_entry ? nullptr : class_value(written, groups, pair);
        // The value after writing comes from a glyph entry first, then the covering class pair,
        // then 0.
        const std::int32_t after = has_entry ? entries[e].value : by_class ? *by_class : 0;
        // A pair that ends at 0 with no matching target and no class pair is counted nowhere.
        if (after == before)
            ++out.kept;
        else if (t < targets.size() && targets[t].pair == pair && targets[t].value == after)
            ++out.replaced;
        else if (by_class)
            ++out.removed;
    }
    return out;
}
