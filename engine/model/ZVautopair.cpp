/*
 * Kerns one glyph pair of a master by measuring it at trial values and bounding each trial against
 * the model pairs, then scores the pair for the diverse selections. graph_from_autokerned drives
 * the search: it repeatedly calls apply_models, which fetches or measures the source at the
 * current value (source_for_value) and then narrows value_min/value_max and picks a value through
 * bound_by_models and calculate_value. The sources vector holds one measurement per value tried
 * and only grows, and each trial overwrites value, value_min and value_max. The as_*_candidate
 * methods filter the pair by glyph class and weight it, and the urgency and uncertainty scores run
 * the search and read the resulting value and bounds.
 */
#include "engine/model/ZVautopair.h"
#include "engine/model/ZVgraph_cache.h"
#include "engine/model/ZVsharedmeasurements.h"

#include "engine/model/ZVmodelpair.h"
#include "engine/model/ZVsourcepair.h"

#include <algorithm>
#include <cmath>

using PLXlibNamespaceForZV::ZVglyph;
using PLXlibNamespaceForZV::ZVglyphs;

namespace {

// A glyph index past the table yields null, and every caller treats null as an unknown glyph
// rather than reading out of range.
const ZVglyph *glyph_at(const ZVglyphs &glyphs, std::uint16_t g) {
    return g < glyphs.glyphs.size() ? &glyphs.glyphs[g] : nullptr;
}

// A record counts as outlined only when its left profile has rows; a null record counts as having
// none.
bool has_outline(const ZVglyph *g) { return g && !g->left.empty(); }

bool has_char(const ZVglyph &g) {
    return (g.category.flags & PLXlibNamespaceForZV::ZV_HAS_UNICODE) != 0;
}
// These helpers test the mapped code point against ASCII ranges only, while is_uppercase and
// is_lowercase below read the category and ignore the mapping.
bool is_upper_char(const ZVglyph &g) {
    return has_char(g) && g.category.unicode >= 'A' && g.category.unicode <= 'Z';
}
bool is_lower_char(const ZVglyph &g) {
    return has_char(g) && g.category.unicode >= 'a' && g.category.unicode <= 'z';
}
bool is_ascii_letter(const ZVglyph &g) { return is_upper_char(g) || is_lower_char(g); }
bool is_char(const ZVglyph &g, char c) {
    return has_char(g) && g.category.unicode == static_cast<std::uint32_t>(c);
}
bool is_uppercase(const ZVglyph &g) {
    return g.category.category == PLXlibNamespaceForZV::ZV_UPPERCASE;
}
bool is_lowercase(const ZVglyph &g) {
    return g.category.category == PLXlibNamespaceForZV::ZV_LOWERCASE;
}
// True when both sides of the glyph sit in the same tracking group, e.g. both standard (0) or both
// custom group 5.
bool groups_equal(const ZVglyph &g) { return g.tracking_group[0] == g.tracking_group[1]; }

// The (A, M) of a set of estimates: the m-th smallest and the median above it (m = n / 2).
std::pair<float, float> lower_and_median(std::vector<float> &c, float lo, float hi) {
    const std::size_t n = c.size();
    if (n == 0)
        return {lo, hi};
    // nth_element leaves the m-th smallest at c[m] and nothing larger before it, so the maximum of
    // c[0..m) is the next smaller estimate. For example {5,1,3,2} gives m = 2, median 3 and lower
    // 2. With one element, m = 0 and that element is both values. An empty set returns the bounds
    // unchanged.
    const std::size_t m = n / 2;
    std::nth_element(c.begin(), c.begin() + static_cast<std::ptrdiff_t>(m), c.end());
    const float median = c[m];
    const float lower =
        n == 1 ? c[0] : *std::max_element(c.begin(), c.begin() + static_cast<std::ptrdiff_t>(m));
    return {lower, median};
}

std::pair<std::uint16_t, std::uint16_t> ordered_groups(std::int16_t a, std::int16_t b) {
    // The pair is ordered while the values are still signed, and only then cast to unsigned.
    const std::int16_t lo = std::min(a, b), hi = std::max(a, b);
    return {static_cast<std::uint16_t>(lo), static_cast<std::uint16_t>(hi)};
}

} // namespace

// The result is cached in graph.reserved, so a knee of 0 is never cached and is recomputed on
// every call.
std::uint32_t graph_knee_index(ZVgraph &graph, double slope) {
    if (graph.reserved != 0)
        return graph.reserved;
    const auto &b = graph.breadths;
    double best = -1073741824.0;
    std::uint32_t knee = 0;
    // Rows are scanned from the last one down, keeping the row that maximises slope*k - b[k]. The
    // scan stops once slope*k drops below the best score plus b[0]. For slope 2 and b = {0,1,5}: k
    // = 2 scores -1, k = 1 scores 1, and k = 0 breaks (0 < 1), so the knee is 1. An empty graph
    // gives 0.
    for (std::size_t k = b.size(); k-- > 0;) {
        const double sk = slope * static_cast<double>(k);
        if (sk < best + b[0])
            break;
        if (sk - b[k] > best) {
            best = sk - b[k];
            knee = static_cast<std::uint32_t>(k);
        }
    }
    graph.reserved = knee;
    return knee;
}

void set_breadth_indices(ZVgraph &graph, std::uint32_t index) {
    const auto i = static_cast<std::int32_t>(index);
    // All four limits collapse to the same row, so later comparisons read that one row.
    graph.min_index = graph.max_index = graph.min_index_peak = graph.max_index_peak = i;
}

// For x = 2 and y = 4: d = 2, shrunk by 1 - 0.5 to 1. Opposite signs or a zero keep the plain |x -
// y|, and equal values give 0.
double relative_difference(double x, double y) {
    double d = std::fabs(x - y);
    if (x != 0 && y != 0 && (x > 0) == (y > 0))
        d *= 1 - std::min(x / y, y / x);
    return d;
}

bool passes_glyph_class_filter(const ZVglyphs &glyphs, ZVglyph_pair pair) {
    const ZVglyph *pl = glyph_at(glyphs, pair.first), *pr = glyph_at(glyphs, pair.second);
    if (!pl || !pr)
        return false;
    const ZVglyph &L = *pl, &R = *pr;
    if (is_char(L, 'I') || is_char(L, 'l') || is_char(R, 'I') ||
        (is_char(R, 'l') && !is_lowercase(L)))
        return false;
    // An uppercase ASCII letter before a symmetric glyph passes regardless of groups or case.
    if (is_upper_char(L) && R.symmetric)
        return true;
    if (R.symmetric && groups_equal(R) &&
        ((is_uppercase(L) && !is_lowercase(R)) || (is_lowercase(L) && !is_uppercase(R))))
        return true;
    // A symmetric left glyph with a case-compatible right glyph decides by its own groups alone.
    if (L.symmetric &&
        ((is_uppercase(R) && !is_lowercase(L)) || (is_lowercase(R) && !is_uppercase(L))))
        return groups_equal(L);
    return false;
}

ZVautopair::ZVautopair(const ZVsimplepair &head, const ZVglyph &left, const ZVglyph &right,
                       unsigned search_width)
    : ZVpair(head) {
    // The head is measured at its own value over the search width before the groups and depth are
    // read from the glyphs.
    sources.emplace_back().update_from_glyphs(left, right, search_width, value);
    update_properties_from_glyphs(left, right);
}

ZVautopair::ZVautopair(const ZVsourcepair &pair) : ZVpair(pair), sources(pair.sources) {}

bool ZVautopair::refresh_properties(const ZVglyphs &glyphs) {
    const ZVglyph *l = glyph_at(glyphs, indices.first), *r = glyph_at(glyphs, indices.second);
    // An unknown glyph sets the kind that is_not_to_be_autokerned treats as excluded, so the
    // record drops out of autokerning.
    if (!l || !r) {
        properties.set_kind(ZV_AUTOKERNED);
        return false;
    }
    update_properties_from_glyphs(*l, *r);
    return true;
}

bool ZVautopair::is_not_to_be_autokerned(const ZVglyphs &glyphs) const {
    return properties.kind() == ZV_AUTOKERNED || left_group == -1 || right_group == -1 ||
           !has_outline(glyph_at(glyphs, indices.first)) ||
           !has_outline(glyph_at(glyphs, indices.second));
}

bool ZVautopair::is_autokernable(const ZVglyphs &glyphs) const {
    return !is_not_to_be_autokerned(glyphs);
}

void ZVautopair::activate(const ZVglyphs &glyphs) {
    // The kind is set before refreshing, because refresh_properties overrides it when a glyph
    // index is unknown.
    properties.set_kind(ZV_USER_SET_AUTO);
    refresh_properties(glyphs);
}

// Sources are matched on an exactly equal float value. A new source is appended, so a reference
// returned earlier is valid only until the next append to sources.
ZVsource &ZVautopair::source_for_value(const ZVglyphs &glyphs, ZVsharedmeasurements *shared) {
    touched = true;
    const ZVglyph *l = glyph_at(glyphs, indices.first), *r = glyph_at(glyphs, indices.second);
    for (ZVsource &s : sources)
        if (s.value == value) {
            // Dropped only while both glyphs had an outline, and an outline edit forgets the
            // pair's measurements: the same glyphs give the same records.
            if (s.dropped() && l && r)
                s.measure_again(*l, *r);
            return s;
        }
    ZVsource &s = sources.emplace_back();
    if (l && r) {
        // The cache key is the glyph indices, the search width and the value, so shared
        // measurements are only reused at the same width.
        const auto n = static_cast<unsigned>(glyphs.max_width);
        if (shared && shared->take(indices, n, value, s))
            return s;
        s.update_from_glyphs(*l, *r, n, value);
        if (shared)
            shared->put(indices, n, value, s);
    } else
        s.value = value;
    return s;
}

bool ZVautopair::has_source_for_value() const {
    return std::any_of(sources.begin(), sources.end(),
                       [&](const ZVsource &s) { return s.value == value; });
}

bool ZVautopair::has_dropped_source() const {
    return std::any_of(sources.begin(), sources.end(),
                       [](const ZVsource &s) { return s.dropped(); });
}

// The worked copy's sources are expected to start with this record's own sources in the same
// order. Indices below `before` are matched one to one, and anything past that is a measurement
// the computation took, which is moved over.
void ZVautopair::adopt(ZVautopair &&worked) {
    static_cast<ZVpair &>(*this) = static_cast<const ZVpair &>(worked);
    touched = worked.touched;
    // A computation only packs the measurements it reads and appends those it takes; what it
    // packed is packed here in place, so that every kept measurement holds the same storage.
    const std::size_t before = std::min(sources.size(), worked.sources.size());
    for (std::size_t k = 0; k < before; ++k)
        if (sources[k].expanded() && !worked.sources[k].expanded())
            sources[k].pack();
    for (std::size_t k = before; k < worked.sources.size(); ++k)
        sources.push_back(std::move(worked.sources[k]));
}

ZVgraph ZVautopair::apply_models(const ZVmix &mix, const std::vector<ZVmodelpair> &models,
                                 const ZVglyphs &glyphs) {
    // This convenience overload uses a throwaway estimate buffer, no shared cache and freshly
    // built graphs.
    std::vector<float> scratch;
    return apply_models(mix, models, glyphs, scratch, nullptr, false);
}

ZVgraph ZVautopair::apply_models(const ZVmix &mix, const std::vector<ZVmodelpair> &models,
                                 const ZVglyphs &glyphs, std::vector<float> &candidates,
                                 ZVsharedmeasurements *shared, bool kept_graphs) {
    ZVsource &s = source_for_value(glyphs, shared);
    // The bounds are reset to unbounded before each trial so that only this trial's models narrow
    // them.
    value_min = ZV_NO_LOWER_BOUND;
    value_max = ZV_NO_VALUE;
    ZVgraph graph = kept_graphs ? zvgraphcache::graph(s, mix) : ZVgraph(s, mix);
    s.pack(); // kept compact; the records come back from it when needed again
    // Clearing here makes the estimates left in `candidates` belong to this trial alone.
    candidates.clear();
    bound_by_models(mix, models, graph, candidates);
    return graph;
}

void ZVautopair::bound_by_models(const ZVmix &mix, const std::vector<ZVmodelpair> &models,
                                 const ZVgraph &graph, std::vector<float> &candidates) {
    // These per-thread buffers are reused across calls to avoid reallocation, and are emptied
    // first so no earlier pair's bounds leak in.
    thread_local std::vector<ZVbounds> own, across;
    own.clear();
    across.clear();
    const ZVtracking tracking = mix.read_by_pairs();
    for (const ZVmodelpair &m : models)
        adjust_values(m, graph, tracking, candidates, false, &own, &across);
    // Cross-model bounds are applied before calculate_value, which then works within the narrowed
    // value_min and value_max.
    apply_bounds_across(across);
    calculate_value(candidates, own);
}

// The result is the geometric mean of m, taken as 0.875 of min(v, hi), and a point 3/16 of the way
// up from lo to m. For lo = 0, hi = 100 and v = 40: m = 35, t = 6.5625, result about 15.16. When t
// is not positive, t itself is returned.
float ZVautopair::autokerning_min(float v) const {
    const double lo = value_min, hi = value_max;
    const double m = 0.875 * std::min<double>(v, hi);
    if (m <= lo)
        return static_cast<float>(lo);
    const double t = lo + 0.1875 * (m - lo);
    return static_cast<float>(t > 0 ? std::sqrt(m * t) : t);
}

float ZVautopair::autokerning_max(float v, float m) const {
    const double lo = value_min, hi = value_max;
    if (v >= hi)
        return static_cast<float>(hi);
    // B starts at least a quarter of the way down from hi toward lo. When m < hi, B is pulled to
    // min(m, B) but no lower than the least of 0, 1.2hi and 53% of the way down, and never below
    // lo.
    double B = std::max<double>(v, hi + 0.25 * (lo - hi));
    if (m < hi) {
        B = std::max(std::min({0.0, 1.2 * hi, hi + 0.53125 * (lo - hi)}), std::min<double>(m, B));
        B = std::max(B, lo);
    }
    const float hi_less = value_max - 2, m_more = m + 2;
    // For lo = -100, hi = -20, v = -60 and m = -40: B = -40, and C = max(-38.5, -40, -66.5) =
    // -38.5, which is below hi and is therefore returned.
    const double C = std::max({1.75 * hi_less, B, 1.75 * std::min<double>(m_more, hi)});
    return static_cast<float>(C > hi ? hi : C);
}

void ZVautopair::calculate_value(std::vector<float> &candidates, const std::vector<ZVbounds> &own) {
    const float lo = value_min, hi = value_max;
    // The comparison is made in double, so the bounds are subtracted without float rounding.
    if (static_cast<double>(hi) - lo < ZV_TOLERANCE) {
        // Crossed bounds: no single model's bound overrules the others'.
        value = settle_crossed_bounds(own, lo, hi);
    } else {
        const auto [A, M] = lower_and_median(candidates, lo, hi);
        const float r1 = autokerning_min(A), r2 = autokerning_max(A, M);
        // A positive cautious lower value wins; otherwise the upper value is used, and a positive
        // upper value becomes 0.
        value = r1 > 0 ? r1 : std::min(0.f, r2);
    }
    // The value and both bounds are floored at minus half the depth; a depth of 200 floors them at
    // -100.
    const float f = -0.5f * depth;
    value = std::max(value, f);
    value_min = std::max(value_min, f);
    value_max = std::max(value_max, f);
}

void ZVautopair::take_nearest_source_value() {
    if (sources.empty())
        return;
    const ZVsource *best = &sources.front();
    // The strict comparison keeps the earliest source on ties.
    for (const ZVsource &s : sources)
        if (std::fabs(s.value - value) < std::fabs(best->value - value))
            best = &s;
    value = best->value;
}

void ZVautopair::round_to_whole_units(double unit) {
    // The copy is sliced to the simple pair so the value and bounds are rounded in whole units;
    // only `value` is written back, and the bounds keep engine units.
    ZVsimplepair scaled = *this;
    scaled.value = static_cast<float>(value / unit);
    scaled.value_min = static_cast<float>(value_min / unit);
    scaled.value_max = static_cast<float>(value_max / unit);
    value = static_cast<float>(round_pair_value(scaled, ZV_NO_VALUE) * unit);
}

ZVgraph ZVautopair::graph_from_autokerned(const ZVmix &mix, const std::vector<ZVmodelpair> &models,
                                          const ZVglyphs &glyphs, int reuse,
                                          ZVsharedmeasurements *shared, bool kept_graphs) {
    // The unit is one font unit in engine units, the step the search rounds and moves by.
    const double unit = glyphs.scale;
    if (reuse)
        take_nearest_source_value();
    else
        value = 0;
    std::vector<float> tried;
    tried.reserve(16);
    tried.push_back(value);
    std::vector<float> scratch;
    scratch.reserve(2 * models.size());

    ZVgraph best_graph = apply_models(mix, models, glyphs, scratch, shared, kept_graphs);
    // If the models put the start at exactly 0, the first trial's graph, value and bounds are
    // final.
    if (value == 0)
        return best_graph;
    // Deep values are pulled a quarter of the way toward -16 but not above value_max; for example
    // -40 becomes -34.
    if (value < -16) {
        value += 0.25f * (-16 - value);
        value = std::min(value, value_max);
    }
    // moved_toward keeps each candidate result within a quarter unit of the value that was
    // actually measured.
    const double h = 0.25 * unit;
    auto moved_toward = [&](float from) {
        return static_cast<float>(from + std::clamp(static_cast<double>(value) - from, -h, h));
    };
    double cost = rounding_cost(tried[0], value, value_min, value_max);
    float best_value = moved_toward(tried[0]);
    float best_min = value_min, best_max = value_max;

    // The limit counts every value tried, the start included.
    while (tried.size() < 16) {
        if (value != 0)
            round_to_whole_units(unit);
        bool settled = false;
        while (std::find(tried.begin(), tried.end(), value) != tried.end()) {
            const float last = tried.back();
            double step;
            // When the rounded value was already tried, the search steps one unit toward the last
            // trial. If the last trial is within 0.75 units, the value has settled and the loop
            // stops. For example, with unit 1 and tried {0, -5}, a value of -5 settles.
            if (last > value + 0.75 * unit)
                step = 1;
            else if (last < value - 0.75 * unit)
                step = -1;
            else {
                settled = true;
                break;
            }
            value = static_cast<float>(std::round(value / unit + step) * unit);
        }
        if (settled)
            break;
        // With reuse, after four trials the search stops rather than measure a value that has no
        // source yet.
        if (reuse && tried.size() >= 4 && !has_source_for_value())
            break;
        tried.push_back(value);
        ZVgraph g = apply_models(mix, models, glyphs, scratch, shared, kept_graphs);
        const float last = tried.back();
        const double c = rounding_cost(last, value, value_min, value_max);
        // Only a strictly lower cost replaces the best, so ties keep the earlier trial.
        if (c < cost) {
            cost = c;
            best_graph = std::move(g);
            best_value = moved_toward(last);
            best_min = value_min;
            best_max = value_max;
        }
    }
    // The loop leaves the last trial's state behind, so the best trial's value and bounds are
    // restored here.
    value = best_value;
    value_min = best_min;
    value_max = best_max;
    return best_graph;
}

ZVautopair &ZVautopair::autokerned(const ZVmix &mix, const std::vector<ZVmodelpair> &models,
                                   const ZVglyphs &glyphs, ZVsharedmeasurements *shared) {
    graph_from_autokerned(mix, models, glyphs, 0, shared);
    // The search can leave crossed bounds; they are swapped into order for the caller.
    if (value_max < value_min)
        std::swap(value_min, value_max);
    return *this;
}

ZVgraph ZVautopair::graph(const ZVmix &mix, const ZVglyphs &glyphs) {
    take_nearest_source_value();
    // Rounding can land on a value that has no measurement yet, in which case source_for_value
    // measures it.
    if (value != 0)
        round_to_whole_units(glyphs.scale);
    ZVsource &s = source_for_value(glyphs);
    ZVgraph g = zvgraphcache::graph(s, mix);
    s.pack();
    return g;
}

double ZVautopair::deviation_for_value(const ZVmix &mix, const std::vector<ZVmodelpair> &models,
                                       const ZVglyphs &glyphs, float v) {
    // An unknown glyph returns 0 before any index below is used, so glyphs.glyphs[...] is in
    // range.
    if (!refresh_properties(glyphs))
        return 0;
    // Here No kerning sides are treated as standard so the pair can still be scored.
    if (left_group == -1)
        left_group = 0;
    if (right_group == -1)
        right_group = 0;
    // v is in whole font units and x is in engine units.
    const float x = static_cast<float>(v * glyphs.scale);
    for (const ZVmodelpair &m : models)
        if (m.indices == indices)
            return static_cast<double>(m.value) - x;
    // The trial measurement is local and is not appended to sources.
    ZVsource trial;
    trial.update_from_glyphs(glyphs.glyphs[indices.first], glyphs.glyphs[indices.second],
                             static_cast<unsigned>(glyphs.max_width), x);
    const ZVgraph g(trial, mix);
    value = 0;
    value_min = ZV_NO_LOWER_BOUND;
    value_max = ZV_NO_VALUE;
    std::vector<float> candidates;
    bound_by_models(mix, models, g, candidates);
    ZVsimplepair scaled = *this;
    // The value and bounds are converted to 1.75 times font units before rounding; a nonzero
    // rounded result returns a large signed penalty.
    const double f = 1.75 / glyphs.scale;
    scaled.value = static_cast<float>(value * f);
    scaled.value_min = static_cast<float>(value_min * f);
    scaled.value_max = static_cast<float>(value_max * f);
    const float r = round_pair_value(scaled, 2.0f);
    if (r > 0)
        return 2.2 * value + 350;
    if (r < 0)
        return 2.2 * value - 300;
    if (value_max < value_min)
        std::swap(value_min, value_max);
    const float lo = value_min, hi = value_max;
    auto [A, M] = lower_and_median(candidates, lo, hi);
    value = (A + M) / 2;
    // The midpoint of A and M is kept inside the inner 12.5%–87.5% of the bounds; for bounds -10
    // and 10 that is [-7.5, 7.5].
    value = std::clamp(value, lo + 0.125f * (hi - lo), lo + 0.875f * (hi - lo));
    A = std::clamp(A, lo, hi);
    M = std::clamp(M, lo, hi);
    if (A > 0 && value > 0)
        return value + A;
    if (M < 0 && value < 0)
        return value + M;
    return value;
}

std::optional<ZVcandidate> ZVautopair::as_candidate(const ZVglyphs &glyphs, bool letters_only,
                                                    bool special_only_in_groups) {
    const ZVglyph *pl = glyph_at(glyphs, indices.first), *pr = glyph_at(glyphs, indices.second);
    if (!pl || !pr)
        return std::nullopt;
    const ZVglyph &L = *pl, &R = *pr;
    if (letters_only && !(is_ascii_letter(L) && is_ascii_letter(R)))
        return std::nullopt;
    // A glyph of category 3 or more is rejected when its side facing the partner is in group 1, 0
    // or -1.
    if (special_only_in_groups && ((L.category.category >= 3 && L.tracking_group[1] <= 1) ||
                                   (R.category.category >= 3 && R.tracking_group[0] <= 1)))
        return std::nullopt;
    refresh_properties(glyphs);
    // refresh_properties runs first so depth and kind are current. A NaN depth also fails the > 0
    // test.
    if (!(depth > 0) || is_not_to_be_autokerned(glyphs))
        return std::nullopt;
    double w = 1.0;
    // Each factor lowers or raises the weight on the largest similarity. For example, uppercase A
    // before a symmetric uppercase V gets 16/17 × 20/21.
    if ((is_upper_char(L) && is_upper_char(R)) || (is_lower_char(L) && is_lower_char(R)))
        w = 16.0 / 17;
    if (passes_glyph_class_filter(glyphs, indices))
        w *= 20.0 / 21;
    else if (indices.first == indices.second)
        w *= 25.0 / 26;
    auto unnamed_letter = [](const ZVglyph &g) {
        return g.category.category <= 2 && !is_ascii_letter(g);
    };
    if (unnamed_letter(L) || unnamed_letter(R))
        w *= 4;
    if (is_lowercase(L) && is_uppercase(R))
        w *= 4;
    ZVcandidate c;
    c.first_weight = w;
    // In double: the marker frequencies squared do not fit 32 bits; 0 counts as 1.
    const double f = std::max<std::uint16_t>(frequency, 1);
    c.second_weight = 1 / (f * f);
    c.groups = ordered_groups(left_group, right_group);
    return c;
}

std::optional<ZVcandidate> ZVautopair::as_model_candidate(const ZVmix &mix, const ZVglyphs &glyphs,
                                                          bool flag) {
    std::optional<ZVcandidate> c = as_candidate(glyphs, flag, flag);
    if (!c)
        return c;
    c->graph = graph(mix, glyphs);
    const auto &b = c->graph.breadths;
    const std::size_t n = b.size();
    if (n < 2)
        return std::nullopt; // no top of profile to walk
    double p = 0, t = b[1];
    // The walk goes from the second-to-last row down to row 1 and stops at the first row whose
    // breadth is above the next breadth minus 4.21875. If none qualifies, p = 0 and t = b[1]; for
    // example p = 0 and t = 0 divide the weight by 40.
    for (std::size_t k = n - 2; n > 2 && k >= 1; --k) {
        if (b[k] > b[k + 1] - 4.21875) {
            p = static_cast<double>(k);
            t = b[k + 1];
            break;
        }
    }
    c->second_weight /=
        std::max(0.0, p + 26.666666666666668 - t * 0.23703703703703705) + 13.333333333333334;
    set_breadth_indices(c->graph, graph_knee_index(c->graph, 16.875));
    return c;
}

std::optional<ZVcandidate> ZVautopair::as_suggestion_candidate(const ZVmix &mix,
                                                               const ZVglyphs &glyphs) {
    // Pairs at or above the marker frequencies are left out of suggestions.
    if (frequency >= ZV_MARKER_FREQUENCIES)
        return std::nullopt;
    std::optional<ZVcandidate> c = as_candidate(glyphs, false, true);
    if (!c)
        return c;
    c->graph = graph(mix, glyphs);
    set_breadth_indices(c->graph, graph_knee_index(c->graph, 16.875));
    // Custom groups (2 and up) on both sides multiply the weight by 8, and on one side only by
    // 8/7.
    const bool a = left_group >= 2, b = right_group >= 2;
    if (a && b)
        c->first_weight *= 8;
    else if (a || b)
        c->first_weight *= 8.0 / 7;
    return c;
}

std::optional<ZVcandidate> ZVautopair::as_changes_candidate(const ZVmix &mix,
                                                            const std::vector<ZVmodelpair> &models,
                                                            const ZVglyphs &glyphs) {
    std::optional<ZVcandidate> c = as_candidate(glyphs, false, false);
    if (!c)
        return c;
    // The new value is kept on the record afterwards; only the old one is remembered, for the
    // distance.
    const float old = value;
    // Kept graphs: a comparison asked for again walks the same records, at the same values and
    // under the same fit, and building their graphs was most of its work.
    c->graph = graph_from_autokerned(mix, models, glyphs, 0, nullptr, true);
    const float d = std::fabs(value - old);
    if (0.75 * glyphs.scale > d)
        return std::nullopt;
    // The second weight shrinks with the square root of the move; a move of 4 halves it.
    c->second_weight /= std::sqrt(d);
    return c;
}

double ZVautopair::x_shift(const ZVmix &mix, const ZVglyphs &glyphs,
                           std::pair<const ZVglyph &, const ZVglyph &> previous) {
    // A temporary record measures this pair's head at its current value against the previous
    // glyphs and becomes the only model.
    const ZVautopair t(*this, previous.first, previous.second,
                       static_cast<unsigned>(glyphs.max_width));
    ZVsourcepair as_source;
    static_cast<ZVpair &>(as_source) = t;
    as_source.sources = t.sources;
    std::vector<ZVmodelpair> model{ZVmodelpair(as_source, mix)};
    ZVgraph &g = model[0].graph;
    if (g.reserved == 0) {
        // The knee of 0 is not cached in reserved, so the second call with the steeper slope
        // really recomputes.
        std::uint32_t knee = graph_knee_index(g, 2.109375);
        if (knee == 0)
            knee = graph_knee_index(g, 16.875f);
        set_breadth_indices(g, knee);
        g.reserved = knee;
    }
    graph_from_autokerned(mix, model, glyphs, 0);
    return static_cast<double>(model[0].value) - value;
}

double ZVautopair::potential_model_urgency(const ZVmix &mix, const std::vector<ZVmodelpair> &models,
                                           const ZVglyphs &glyphs, double target) {
    graph_from_autokerned(mix, models, glyphs, 0);
    // The distance from target is weighted threefold, and the width of the bounds is added,
    // counting crossed bounds as 0.
    return 3 * std::fabs(target - value) +
           std::max(0.0, static_cast<double>(value_max) - value_min);
}

double ZVautopair::potential_model_urgency_special_spaced(const ZVmix &mix,
                                                          const std::vector<ZVmodelpair> &models,
                                                          const ZVglyphs &glyphs, double target) {
    graph_from_autokerned(mix, models, glyphs, 0);
    double u = std::fabs(target - value);
    const ZVglyph *l = glyph_at(glyphs, indices.first), *r = glyph_at(glyphs, indices.second);
    // A plain ASCII letter on either side makes a miss count 1.75 times as much.
    if ((l && is_ascii_letter(*l)) || (r && is_ascii_letter(*r)))
        u *= 1.75;
    const int g1 = left_group, g2 = right_group;
    double t;
    if (g1 < 2 && g2 < 2)
        t = 0;
    else if (g1 < 2)
        t = mix.value(g2);
    else if (g2 < 2)
        t = mix.value(g1);
    else if (g1 == g2)
        t = mix.single(g1);
    else {
        double a = mix.value(g2), b = mix.value(g1);
        if (b == 0)
            t = a;
        else {
            // For same-sign values the term of smaller magnitude is quartered; for example a = 4
            // and b = 2 give 4.5. Values of opposite sign are simply added.
            const double ratio = a / b;
            if (ratio >= 1)
                b *= 0.25;
            else if (ratio > 0)
                a *= 0.25;
            t = a + b;
        }
    }
    // Pairs with no special-group tracking weigh their miss 1024 times; otherwise the miss counts
    // only when the bounds are at least 3 apart.
    if (t == 0)
        return 1024 * u;
    return std::max(0.0, static_cast<double>(value_max) - value_min) >= 3.0 ? u : 0;
}

double ZVautopair::uncertainty(const ZVmix &mix, const std::vector<ZVmodelpair> &models,
                               const ZVglyphs &glyphs) {
    // The search starts from the nearest measured value, using kept graphs.
    graph_from_autokerned(mix, models, glyphs, 1, nullptr, true);
    if (value_min > value_max)
        return 64 * (static_cast<double>(value_min) - value_max);
    // For value -10, lo -20 and hi 0: m = min(5, 10) = 5, and the term on the negative parts is
    // 20, giving 10 + 7.5 = 17.5.
    const double m =
        std::min(relative_difference(value, value_min), relative_difference(value, value_max));
    const double H = std::min(value_max, 0.f), L = std::min(value_min, 0.f);
    return 2 * m + 0.375 * relative_difference(H, L);
}

double ZVautopair::compare_to_alternative(const ZVmix &mix, const std::vector<ZVmodelpair> &models,
                                          const ZVglyphs &glyphs, double a, double b) {
    const float v0 = value, lo0 = value_min, hi0 = value_max;
    graph_from_autokerned(mix, models, glyphs, 1, nullptr, true);
    const float v = value;
    const double d = relative_difference(v0, v);
    // Factor a applies when a zero value becomes nonzero, b when a nonzero value becomes zero, and
    // 1 otherwise.
    const double factor = (v0 == 0 && v != 0) ? a : (v == 0 && v0 != 0) ? b : 1;
    // The value and bounds are restored, but any sources measured during the search stay on the
    // record.
    value = v0;
    value_min = lo0;
    value_max = hi0;
    return d * factor;
}
