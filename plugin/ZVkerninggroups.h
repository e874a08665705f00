// Kerning groups rebuilt from the kerning itself: glyph sides whose kerning is alike share a group,
// and each master writes one value per group pair with glyph–glyph exceptions, so that every
// target still comes out exactly.
#pragma once

#include "plugin/ZVfinalkerning.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

/// Tolerance of the grouping in units per 1000 em: two sides whose targets differ by at most this
/// on every shared partner are alike. On the sample family re-worked (Hairline / Regular / Black;
/// groups of one kind, the evidence rule; kerning_sample_cases --tolerances):
///
///   tolerance  groups  no limit: of flat     mean distance  at 16 kB: distance, frequent
///                                            from the live  pairs weighted by frequency
///   0          26+31   0.992 0.998 0.979     0.09 0.05 0.10   3.35 3.25 4.04
///   2          47+45   0.945 0.970 0.931     0.26 0.20 0.37   3.06 3.10 3.43
///   4          48+43   0.926 0.954 0.894     0.39 0.32 0.57   2.65 2.71 2.63
///   8          46+42   0.901 0.921 0.860     0.61 0.55 0.84   2.19 2.25 2.16
///
/// (distances per 1000 em). 8 gives the smallest kerning and, within a limit, the nearest to the
/// live kerning. Without a limit the distance comes from the font's pairs left to a class pair
/// within the tolerance and from pairs no one kerned that class pairs now give a value (87 to 90
/// in 100 of them within 5 per 1000 em of what the engine would give them).
inline constexpr double ZV_GROUPING_TOLERANCE = 8.0;
/// The fewest partners two sides must share, each targeted with both, to be alike.
inline constexpr std::size_t ZV_GROUPING_MIN_SHARED = 3;

/// One kerning group of glyph sides.
struct ZVkerninggroup {
    std::string name;                   ///< the glyph name of its first member in glyph order
    std::vector<std::uint16_t> members; ///< engine glyph indices, in glyph order; at least two
};

/// One grouping for the whole font. A right side belongs in the glyph's right kerning group (it
/// faces the right partner, so the group stands on the left of a pair), a left side in its left
/// kerning group.
struct ZVkerninggroups {
    std::vector<ZVkerninggroup> right_sides; ///< in glyph order of their first members
    std::vector<ZVkerninggroup> left_sides;
    std::vector<std::int32_t> right_side_of; ///< per engine glyph index: its group, -1 none
    std::vector<std::int32_t> left_side_of;
};

/// Whether two sides sharing `shared` partners (each targeted with both) have the evidence to be
/// alike: at least ZV_GROUPING_MIN_SHARED, and at least a quarter of the partners of the side
/// with fewer targeted partners.
bool enough_evidence(std::size_t shared, std::size_t smaller_side_partners);

/// Groups the sides of the glyphs from the targets of every written master. Two sides are alike
/// when their glyphs are of one kind (`order.kind`), they share enough partners targeted with
/// both (enough_evidence; partners counted once over the masters) and in every master their
/// targets differ by at most `tolerance` font units on each of them. In decreasing summed weight
/// (ties: glyph order) each side joins the first group all of whose members it is alike with,
/// else starts one; groups of one are dropped.
/// Sides without a target, not groupable, or of glyphs outside the font stay out.
ZVkerninggroups make_kerning_groups(const std::vector<std::vector<ZVkerningtarget>> &masters,
                                    const ZVglyphorder &order, double tolerance);

/// The tolerance in font units for a font of `units_per_em`, from one in units per 1000 em.
double grouping_tolerance(std::uint32_t units_per_em, double per_1000_em = ZV_GROUPING_TOLERANCE);

/// The written class pair whose groups hold a glyph pair's sides, or nullptr.
const ZVclassentry *covering_class_pair(const ZVwrittenkerning &kerning,
                                        const ZVkerninggroups &groups, ZVglyph_pair pair);

/// One master's kerning under the groups. Each group pair takes the value its targets carry with
/// the most frequency (ties: smaller magnitude, then smaller value; 0 writes nothing); a target
/// the group pair does not give exactly becomes a glyph–glyph entry (an exception), as does every
/// target with an ungrouped side that writes something.
ZVwrittenkerning grouped_kerning(const std::vector<ZVkerningtarget> &targets,
                                 const ZVkerninggroups &groups);

/// One master's final kerning before the size fit: its targets flat (`groups` null) or under the
/// groups, and the font's own pairs without a target (`others`, pairs_without_target). Each of
/// those stays as an entry, but one that a written class pair covers stays (as an exception) only
/// when its value differs from the class pair's by more than `tolerance`; else it is left to the
/// class pair (class_given). They weigh 1 × the change their removal makes and may be dropped.
ZVwrittenkerning final_master_kerning(const std::vector<ZVkerningtarget> &targets,
                                      const std::vector<ZVkerningtarget> &others,
                                      const ZVkerninggroups *groups, double tolerance);

/// What became of a master's kerning before (`font_pairs`: glyph pairs with their effective
/// values, ascending) in the kerning `written` (under `groups`): a pair is kept when it comes out
/// with the value it had, whatever gives it; replaced when it comes out as its target's value
/// (`targets`, ascending) instead; left to its class pair when a class pair gives it another
/// value. A pair that lost its value for the size limit is none of these.
ZVfontpairs font_pairs_after(const std::vector<std::pair<ZVglyph_pair, std::int32_t>> &font_pairs,
                             const std::vector<ZVkerningtarget> &targets,
                             const ZVwrittenkerning &written, const ZVkerninggroups &groups);
