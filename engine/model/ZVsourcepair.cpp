/*
 * Builds a pair from a head pair and two glyphs and answers interface queries about it. The
 * constructor records one source. current_source and min_max_span_info read the stored sources,
 * and min_max_span_info re-runs each other model's value adjustment on a working copy to find how
 * far this pair's value can move and which models set those limits. if_autokerned runs the
 * auto-kerning step on a ZVautopair copy, so this pair is never changed.
 */
#include "engine/model/ZVsourcepair.h"

#include "engine/model/ZVautopair.h"
#include "engine/model/ZVmodelpair.h"

#include <algorithm>
#include <cmath>

ZVsourcepair::ZVsourcepair(const ZVsimplepair &head, const PLXlibNamespaceForZV::ZVglyph &left,
                           const PLXlibNamespaceForZV::ZVglyph &right, unsigned n)
    : ZVpair(head) {
    update_properties_from_glyphs(left, right);
    // This runs after update_properties_from_glyphs, so the new source is built with the value as
    // it stands after that update.
    sources.emplace_back().update_from_glyphs(left, right, n, value);
}

const ZVsource &ZVsourcepair::current_source() const {
    static const ZVsource empty;
    // The newest source is the last one. The static empty source gives a lasting reference when
    // there are no sources.
    return sources.empty() ? empty : sources.back();
}

ZVUIpair ZVsourcepair::min_max_span_info(const ZVmix &mix,
                                         const std::vector<ZVmodelpair> &models) const {
    static const ZVsource no_source;
    // The source picked is the one whose value is nearest the pair's own value. With the strict
    // comparison, a tie keeps the earlier source, starting from the front.
    const ZVsource *source = sources.empty() ? &no_source : &sources.front();
    for (const ZVsource &s : sources)
        if (std::fabs(s.value - value) < std::fabs(source->value - value))
            source = &s;

    // This works on a copy whose value comes from the chosen source and whose bounds start open,
    // so each model's adjust_values can only narrow them.
    ZVpair w = *this;
    w.value = source->value;
    w.value_min = ZV_NO_LOWER_BOUND;
    w.value_max = ZV_NO_VALUE;
    const ZVgraph graph(*source, mix);
    const ZVtracking tracking = mix.read_by_pairs();
    const double own_tracking = custom_tracking(tracking, left_group, right_group);
    const ZVmodelpair *lower = nullptr, *upper = nullptr;
    std::vector<float> scratch;
    for (const ZVmodelpair &m : models) {
        if (m.indices == indices)
            continue;
        // If a bound changes, m is recorded as the last model to move it. A model in a more
        // strongly tracked group has its change undone below.
        const float before_min = w.value_min, before_max = w.value_max;
        w.adjust_values(m, graph, tracking, scratch, false);
        scratch.clear();
        // A model in a more strongly tracked group does not limit the span.
        if (custom_tracking(tracking, m.left_group, m.right_group) <= own_tracking) {
            if (w.value_min != before_min)
                lower = &m;
            if (w.value_max != before_max)
                upper = &m;
        } else {
            w.value_min = before_min;
            w.value_max = before_max;
        }
    }

    float lo = w.value_min, hi = w.value_max;
    if (hi < lo) {
        // Crossed bounds: the model that set the upper bound now limits the lower one.
        std::swap(lo, hi);
        std::swap(lower, upper);
    }
    if (properties.kind() == ZV_USER_SET_AUTO) {
        lo = std::min(lo, value_min);
        hi = std::max(hi, value_max);
    }
    // f is minus half the depth, so depth 40 gives f = -20. Both bounds are raised to at least f,
    // then kept within 105 of v.
    const float v = value, f = -0.5f * depth;
    lo = std::max(lo, f);
    hi = std::max(hi, f);
    lo = std::max(lo, v - 105);
    hi = std::min(hi, v + 105);
    // A bound widened to hold the pair's own value is set by no model (nor by the clash limit).
    const bool lo_widened = v < lo;
    if (lo_widened) {
        lo = v;
        lower = nullptr;
    }
    if (v > hi) {
        hi = v;
        upper = nullptr;
    }

    ZVUIpair info;
    info.indices = indices;
    info.value = v;
    info.value_min = lo;
    info.value_max = hi;
    info.frequency = frequency;
    info.properties = properties;
    // A lower bound resting on the floor f, and not widened to v, reports the fixed index pair
    // instead of a model.
    if (lo == f && !lo_widened)
        info.influencer_min_indices = {65534, 65534};
    else if (lower)
        info.influencer_min_indices = lower->indices;
    if (upper)
        info.influencer_max_indices = upper->indices;
    info.if_autokerned = ZV_NO_VALUE;
    static constexpr std::uint8_t kind_flag[4] = {0, 2, 4, 1};
    // kind() must be 0 to 3 to index the table. For example, kind 3 gives flags 8 + 1 = 9.
    info.flags = static_cast<std::uint8_t>(8 + kind_flag[properties.kind()]);
    return info;
}

ZVsimplepair ZVsourcepair::if_autokerned(const ZVmix &mix, const std::vector<ZVmodelpair> &models,
                                         const PLXlibNamespaceForZV::ZVglyphs &glyphs) const {
    // The copy is switched to user-set auto before autokerned runs, and it is returned as a simple
    // pair.
    ZVautopair copy(*this);
    copy.properties.set_kind(ZV_USER_SET_AUTO);
    copy.autokerned(mix, models, glyphs);
    return copy;
}
