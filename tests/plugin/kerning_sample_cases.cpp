// The engine's own final kerning of the sample family as feature files, for test_kerning_size.py
// to compile with fontTools and compare: the sample's kerning re-worked as the plug-in does it,
// every master finalized with every relevant pair, and the finalisation's plan written flat and
// with rebuilt groups, unlimited, at half its size and at 16 kB.
//
//   kerning_sample_cases OUT_DIR [FONT.json]
//   kerning_sample_cases --tolerances [FONT.json]
//   kerning_sample_cases --limits [FONT.json]
//
// OUT_DIR gets glyph_order.txt (one name a line), one .fea file per case, per master
// targets_<master>.txt ("left right value kept", kept 1 for a target never dropped) and
// font_<master>.txt ("left right value": the master's own pairs without a target), and cases.json
// describing every case and the rebuilt groups. With --tolerances it prints, for the grouping
// tolerances 0, 2, 4 and 8, each master's final kerning and its distance from the live kerning,
// and how far the class values of pairs without a value of their own lie from what the engine
// would give them. With --limits it prints, flat and with groups rebuilt, without a
// limit and at 16 kB, each master's final kerning (size, entries, groups) and how far it lies
// from the live kerning.
#include "ZVrework.h"
#include "plugin/ZVFinalizeRun.h"
#include "plugin/ZVGroupedKerningWriter.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>

namespace {

struct Writer {
    const ZVfinalplan &plan;
    std::string dir;

    const std::string &name(std::uint16_t g) const {
        return plan.order.names[plan.order.glyph_id[g]];
    }

    void feature_file(const std::string &file, const ZVwrittenkerning &k, bool grouped) const {
        std::ofstream out(dir + "/" + file);
        const auto classes = [&](const char *prefix, const std::vector<ZVkerninggroup> &all) {
            for (const ZVkerninggroup &g : all) {
                out << "@" << prefix << "_" << g.name << " = [";
                for (std::size_t i = 0; i < g.members.size(); ++i)
                    out << (i ? " " : "") << name(g.members[i]);
                out << "];\n";
            }
        };
        if (grouped) {
            classes("L", plan.groups.right_sides);
            classes("R", plan.groups.left_sides);
        }
        out << "feature kern {\n";
        for (const ZVkerningentry &e : k.glyph_entries)
            out << "pos " << name(e.pair.first) << " " << name(e.pair.second) << " " << e.value
                << ";\n";
        for (const ZVclassentry &c : k.class_entries)
            out << "pos @L_" << plan.groups.right_sides[c.left_group].name << " @R_"
                << plan.groups.left_sides[c.right_group].name << " " << c.value << ";\n";
        out << "} kern;\n";
    }

    std::string entry(const ZVkerningentry &e) const {
        std::ostringstream o;
        o << "[\"" << name(e.pair.first) << "\",\"" << name(e.pair.second) << "\"," << e.pair.first
          << "," << e.pair.second << "," << e.value << "," << e.weight << "," << e.frequency << ","
          << (e.never_dropped ? 1 : 0) << "," << (e.from_font ? 1 : 0) << "]";
        return o.str();
    }

    /// One case's JSON object; a limited case lists every entry it could write (in file order)
    /// and the dropped ones.
    std::string case_json(const std::string &id, const std::string &kind,
                          const ZVfinalmasterplan &m, const ZVwrittenkerning *all) const {
        const ZVkerningfit &fit = m.fit;
        std::ostringstream j;
        j << "{\"name\":\"" << id << "\",\"master\":\"" << m.report.id << "\",\"kind\":\"" << kind
          << "\",\"grouped\":" << (m.grouped ? "true" : "false") << ",\"limit\":" << m.report.limit
          << ",\"estimate\":" << fit.size.bytes
          << ",\"over_limit\":" << (fit.over_limit ? "true" : "false")
          << ",\"glyph_entries\":" << fit.kept.glyph_entries.size()
          << ",\"class_entries\":" << fit.kept.class_entries.size()
          << ",\"untargeted\":" << fit.kept.untargeted_pairs
          << ",\"dropped_classes\":" << fit.dropped_classes.size();
        if (all) {
            j << ",\"entries\":[";
            for (std::size_t i = 0; i < all->glyph_entries.size(); ++i)
                j << (i ? "," : "") << entry(all->glyph_entries[i]);
            j << "],\"dropped\":[";
            for (std::size_t i = 0; i < fit.dropped.size(); ++i)
                j << (i ? "," : "") << entry(fit.dropped[i]);
            j << "]";
        }
        j << "}";
        return j.str();
    }

    std::string groups_json(const std::vector<ZVkerninggroup> &groups) const {
        std::ostringstream j;
        j << "[";
        for (std::size_t i = 0; i < groups.size(); ++i) {
            j << (i ? "," : "") << "[";
            for (std::size_t k = 0; k < groups[i].members.size(); ++k)
                j << (k ? "," : "") << "\"" << name(groups[i].members[k]) << "\"";
            j << "]";
        }
        return j.str() + "]";
    }
};

/// Everything a limited plan could have written: its kept and dropped entries.
ZVwrittenkerning all_entries(const ZVkerningfit &fit) {
    ZVwrittenkerning k = fit.kept;
    k.glyph_entries.insert(k.glyph_entries.end(), fit.dropped.begin(), fit.dropped.end());
    std::sort(k.glyph_entries.begin(), k.glyph_entries.end(),
              [](const ZVkerningentry &a, const ZVkerningentry &b) { return a.pair < b.pair; });
    return k;
}

/// A limited flat plan's kerning with the last dropped entry written again.
ZVwrittenkerning one_fewer_dropped(const ZVkerningfit &fit) {
    ZVwrittenkerning k = fit.kept;
    if (!fit.dropped.empty()) {
        k.glyph_entries.push_back(fit.dropped.back());
        std::sort(k.glyph_entries.begin(), k.glyph_entries.end(),
                  [](const ZVkerningentry &a, const ZVkerningentry &b) { return a.pair < b.pair; });
    }
    return k;
}

/// Per master, what the finalisation's targets must be: the frequent pairs the master can kern
/// and what the designer set.
std::vector<std::set<ZVglyph_pair>> expected_targets(ZVfontMM &mm,
                                                     const std::vector<std::size_t> &order) {
    std::vector<std::set<ZVglyph_pair>> out;
    for (std::size_t i : order) {
        const ZVfont &m = mm.masters[i];
        std::set<ZVglyph_pair> &want = out.emplace_back();
        for (const ZVautopair &r : m.autopairs->records)
            if (r.is_autokernable(m.glyphs))
                want.insert(r.indices);
        for (const ZVglyph_pair &p : mm.get_models(m.name))
            want.insert(p);
        for (const ZVglyph_pair &p : mm.get_independents(m.name))
            want.insert(p);
        for (const ZVglyph_pair &p : mm.get_user_set_autos(m.name))
            want.insert(p);
    }
    return out;
}

/// How far a master's final kerning lies from its live kerning (the engine's value for each pair
/// it holds, the font's own value for the others), every pair as a text engine applies it.
struct Distance {
    std::size_t pairs = 0;        ///< pairs with a value in either
    std::size_t changed = 0;      ///< of them, changed
    std::size_t changed_far = 0;  ///< changed by more than 20 per 1000 em
    std::size_t class_only = 0;   ///< unkerned live, given a value by a class pair
    std::size_t class_only_far = 0;
    /// Kerned live, given by a class pair a value further than the grouping tolerance from it.
    std::size_t class_off = 0;
    double mean = 0;              ///< mean |difference| over `pairs`, per 1000 em
    double weighted = 0;          ///< over the engine's pairs, weighted by frequency, per 1000 em
    /// Over the live kerning's pairs weighted as the size limit weighs them (the font's own
    /// pairs, of no known frequency, at 1), per 1000 em.
    double as_weighed = 0;
};

Distance distance_from_live(const ZVfinalplan &plan, const ZVfinalmasterplan &m,
                            double units_per_em) {
    // Value, frequency (0 for the font's own pairs).
    std::map<ZVglyph_pair, std::pair<std::int32_t, std::uint32_t>> live;
    for (const ZVkerningtarget &t : m.others)
        live[t.pair] = {t.value, 0};
    for (const ZVkerningtarget &t : m.targets)
        live[t.pair] = {t.value, counted_frequency(t.frequency)};
    std::map<ZVglyph_pair, std::int32_t> final;
    std::set<ZVglyph_pair> by_class;
    if (m.grouped)
        for (const ZVclassentry &c : m.fit.kept.class_entries)
            for (std::uint16_t l : plan.groups.right_sides[c.left_group].members)
                for (std::uint16_t r : plan.groups.left_sides[c.right_group].members) {
                    final[{l, r}] = c.value;
                    by_class.insert({l, r});
                }
    for (const ZVkerningentry &e : m.fit.kept.glyph_entries) {
        final[e.pair] = e.value;
        by_class.erase(e.pair);
    }
    const double per_1000 = 1000.0 / units_per_em;
    const double far = 20.0 / per_1000;
    Distance d;
    double sum = 0, weighted = 0, weights = 0, weighed = 0, weighs = 0;
    const auto visit = [&](ZVglyph_pair p, std::int32_t before, std::uint32_t f) {
        const auto it = final.find(p);
        const std::int32_t after = it == final.end() ? 0 : it->second;
        const double diff = std::abs(static_cast<double>(after) - before);
        ++d.pairs;
        sum += diff;
        d.changed += diff != 0;
        d.changed_far += diff > far;
        weighted += f * diff;
        weights += f;
        return diff;
    };
    for (const auto &[p, lf] : live) {
        const double diff = visit(p, lf.first, lf.second);
        d.class_off += by_class.count(p) && diff > plan.tolerance;
        const double w = lf.second ? lf.second : 1;
        weighed += w * diff;
        weighs += w;
    }
    for (const auto &[p, v] : final)
        if (!live.count(p)) {
            visit(p, 0, 0);
            if (by_class.count(p) && v != 0) {
                ++d.class_only;
                d.class_only_far += std::abs(v) > far;
            }
        }
    d.mean = d.pairs ? sum / d.pairs * per_1000 : 0;
    d.weighted = weights ? weighted / weights * per_1000 : 0;
    d.as_weighed = weighs ? weighed / weighs * per_1000 : 0;
    return d;
}

/// One line per master of a plan: its final kerning and its distance from the live kerning.
void print_plan(const char *what, const ZVfinalplan &plan, double units_per_em) {
    for (const ZVfinalmasterplan &m : plan.masters) {
        const ZVfinalreport &r = m.report;
        const Distance d = distance_from_live(plan, m, units_per_em);
        std::printf("%s | %s | %zu B%s (flat %zu B, %.3f) | limit %zu | %zu glyph + %zu class "
                    "entries, %zu dropped%s | "
                    "%zu+%zu groups | changed %zu of %zu (%zu > 20/1000 em) | class only %zu "
                    "(%zu > 20/1000 em) | class value off %zu | mean %.2f | frequency-weighted "
                    "%.2f | as weighed %.2f\n",
                    what, r.name.c_str(), r.size, r.over_limit ? " (over)" : "", r.flat_size,
                    r.flat_size ? static_cast<double>(r.size) / r.flat_size : 1.0, r.limit,
                    r.glyph_pairs, r.class_pairs, r.dropped, r.written_flat ? ", written flat" : "",
                    plan.groups.right_sides.size(), plan.groups.left_sides.size(), d.changed,
                    d.pairs, d.changed_far, d.class_only, d.class_only_far, d.class_off, d.mean,
                    d.weighted,
                    d.as_weighed);
    }
    std::fflush(stdout);
}

/// The final kerning flat and grouped, without a limit and at 16 kB.
void limits_table(ZVreworkRoad &road, const std::vector<ZVfinalmaster> &computed) {
    const PLXlibNamespaceForZV::ZVglyphsinfo &info = road.mm().glyphsinfo;
    const double upm = road.font().unitsPerEm();
    for (const bool grouped : {false, true})
        for (const std::size_t limit : {std::size_t{0}, std::size_t{16000}}) {
            const ZVfinalplan plan = planFinalKerning(
                road.font(), info, computed, grouped,
                std::vector<std::size_t>(computed.size(), limit));
            print_plan(grouped ? "grouped" : "flat", plan, upm);
        }
}

/// The table of grouping tolerances: per tolerance, each master's final kerning with groups
/// rebuilt, without a limit and at 16 kB, and its distance from the live kerning; then, of the
/// pairs that only a class pair gives a value (every seventh, where the engine can kern them),
/// how far that value lies from what the engine would give them.
void tolerance_table(ZVreworkRoad &road, const std::vector<ZVfinalmaster> &computed) {
    ZVfontMM &mm = road.mm();
    const double upm = road.font().unitsPerEm();
    const std::vector<std::size_t> none(computed.size(), 0);
    for (double per_1000 : {0.0, 2.0, 4.0, 8.0}) {
        const ZVfinalplan plan =
            planFinalKerning(road.font(), mm.glyphsinfo, computed, true, none, per_1000);
        const std::string what = "tolerance " + std::to_string(static_cast<int>(per_1000));
        print_plan(what.c_str(), plan, upm);
        print_plan(what.c_str(),
                   planFinalKerning(road.font(), mm.glyphsinfo, computed, true,
                                    std::vector<std::size_t>(computed.size(), 16000), per_1000),
                   upm);
        for (const ZVfinalmasterplan &m : plan.masters) {
            if (!m.grouped)
                continue;
            std::set<ZVglyph_pair> known;
            for (const ZVkerningtarget &t : m.targets)
                known.insert(t.pair);
            for (const ZVkerningtarget &t : m.others)
                known.insert(t.pair);
            ZVfont &f = mm.get_master(m.report.id);
            f.models.determine_mix_and_modelpairs(false);
            std::size_t untargeted = 0, kernable = 0, within = 0;
            double sum = 0;
            for (const ZVclassentry &c : m.fit.kept.class_entries)
                for (std::uint16_t l : plan.groups.right_sides[c.left_group].members)
                    for (std::uint16_t r : plan.groups.left_sides[c.right_group].members) {
                        if (known.count({l, r}) || ++untargeted % 7 != 0 || !f.kernable({l, r}))
                            continue;
                        ZVsimplepair e = f.models.if_autokerned(
                            {l, r}, f.models.mix, f.models.modelpairs.pairs, f.glyphs);
                        e.value = static_cast<float>(e.value * f.unit_factor());
                        e.value_min = static_cast<float>(e.value_min * f.unit_factor());
                        e.value_max = static_cast<float>(e.value_max * f.unit_factor());
                        const int engine = ZVDataToGlyphs::writtenValue(e, upm).value_or(0);
                        const double d = std::abs(static_cast<double>(c.value) - engine) * 1000 / upm;
                        ++kernable;
                        sum += d;
                        within += d <= 5;
                    }
            std::printf("%s | %s | class only %zu, %zu sampled the engine can kern | mean "
                        "|class - engine| %.1f | within 5/1000 em %.1f%%\n",
                        what.c_str(), m.report.name.c_str(), untargeted, kernable,
                        kernable ? sum / kernable : 0.0, kernable ? 100.0 * within / kernable : 0.0);
        }
        std::fflush(stdout);
    }
}

} // namespace

int main(int argc, char **argv) {
    if (argc < 2) {
        std::cerr << "usage: kerning_sample_cases OUT_DIR [FONT.json]\n"
                     "       kerning_sample_cases --tolerances [FONT.json]\n"
                     "       kerning_sample_cases --limits [FONT.json]\n";
        return 2;
    }
    const std::string dir = argv[1];
    const bool table = dir == "--tolerances", limits = dir == "--limits";
    const std::string font_path = argc > 2 ? argv[2] : std::string(ZV_SAMPLES_DIR) + "/Lato.json";
    std::string error;
    std::optional<ZVreworkRoad> road = load_rework_road(font_path, ZV_BUNDLE_DIR, error);
    if (!road) {
        std::cerr << "kerning_sample_cases: " << error << "\n";
        return 1;
    }
    run_rework_road(*road, true);
    ZVfontMM &mm = road->mm();
    const std::vector<std::size_t> order = mastersToFinalize(mm);
    const std::vector<std::set<ZVglyph_pair>> expected = expected_targets(mm, order);
    const std::vector<ZVpair_frequency> frequent = mm.get_expanded_pairs();
    std::vector<ZVfinalmaster> computed;
    for (std::size_t i : order)
        computed.push_back(computeFinalMaster(mm, i, frequent));
    if (table) {
        tolerance_table(*road, computed);
        return 0;
    }
    if (limits) {
        limits_table(*road, computed);
        return 0;
    }

    const PLXlibNamespaceForZV::ZVglyphsinfo &info = mm.glyphsinfo;
    const std::vector<std::size_t> none(computed.size(), 0);
    const ZVfinalplan flat = planFinalKerning(road->font(), info, computed, false, none);
    const ZVfinalplan grouped = planFinalKerning(road->font(), info, computed, true, none);
    std::vector<std::size_t> half_flat, half_grouped;
    for (std::size_t m = 0; m < computed.size(); ++m) {
        half_flat.push_back(flat.masters[m].report.size / 2);
        half_grouped.push_back(grouped.masters[m].report.size / 2);
    }
    const ZVfinalplan flat_half = planFinalKerning(road->font(), info, computed, false, half_flat);
    const ZVfinalplan grouped_half =
        planFinalKerning(road->font(), info, computed, true, half_grouped);
    const std::vector<std::size_t> at_16k(computed.size(), 16000);
    const ZVfinalplan flat_16 = planFinalKerning(road->font(), info, computed, false, at_16k);
    const ZVfinalplan grouped_16 = planFinalKerning(road->font(), info, computed, true, at_16k);

    const Writer w{grouped, dir};
    {
        std::ofstream out(dir + "/glyph_order.txt");
        for (const std::string &n : grouped.order.names)
            out << n << "\n";
    }
    std::vector<std::string> cases, checks;
    for (std::size_t m = 0; m < computed.size(); ++m) {
        const ZVfinalmasterplan &g = grouped.masters[m];
        const std::string &id = g.report.id;
        std::set<ZVglyph_pair> got;
        {
            std::ofstream out(dir + "/targets_" + id + ".txt");
            for (const ZVkerningtarget &t : g.targets) {
                out << w.name(t.pair.first) << " " << w.name(t.pair.second) << " " << t.value << " "
                    << (is_never_dropped(t) ? 1 : 0) << "\n";
                got.insert(t.pair);
            }
        }
        {
            std::ofstream out(dir + "/font_" + id + ".txt");
            for (const ZVkerningtarget &t : g.others)
                out << w.name(t.pair.first) << " " << w.name(t.pair.second) << " " << t.value
                    << "\n";
        }
        checks.push_back("{\"master\":\"" + id + "\",\"targets\":" + std::to_string(got.size()) +
                         ",\"expected_targets\":" + std::to_string(expected[m].size()) +
                         ",\"targets_as_expected\":" + (got == expected[m] ? "true" : "false") +
                         "}");
        for (const auto &[kind, whole, half, small] :
             {std::tuple{std::string("flat"), &flat, &flat_half, &flat_16},
              std::tuple{std::string("grouped"), &grouped, &grouped_half, &grouped_16}}) {
            const ZVfinalmasterplan &u = whole->masters[m];
            const std::string name = kind + "_" + id;
            const Writer wu{*whole, dir};
            wu.feature_file(name + ".fea", u.fit.kept, u.grouped);
            cases.push_back(wu.case_json(name, kind, u, nullptr));
            for (const auto &[prefix, limited] : {std::pair{"half_", half}, {"16k_", small}}) {
                const ZVfinalmasterplan &h = limited->masters[m];
                const ZVwrittenkerning every = all_entries(h.fit);
                wu.feature_file(prefix + name + ".fea", h.fit.kept, h.grouped);
                // Flat, the drops are a prefix of one order: one fewer would not fit.
                if (!h.grouped)
                    wu.feature_file(prefix + name + "_shorter.fea", one_fewer_dropped(h.fit),
                                    false);
                cases.push_back(wu.case_json(prefix + name, kind, h, &every));
                std::cout << g.report.name << " " << kind << ": " << u.report.size << " B, "
                          << u.report.glyph_pairs << " glyph pairs, " << u.report.class_pairs
                          << " class pairs" << (u.report.written_flat ? " (written flat)" : "")
                          << "; at " << h.report.limit << " B " << h.report.size << " B with "
                          << h.report.dropped << " dropped\n";
            }
        }
    }
    std::cout << "groups: " << grouped.groups.right_sides.size() << " right sides, "
              << grouped.groups.left_sides.size() << " left sides\n";
    std::ofstream out(dir + "/cases.json");
    out << "{\"font\":\"" << font_path << "\",\"tolerance\":" << grouped.tolerance
        << ",\"min_shared\":" << ZV_GROUPING_MIN_SHARED
        << ",\"right_side_groups\":" << w.groups_json(grouped.groups.right_sides)
        << ",\"left_side_groups\":" << w.groups_json(grouped.groups.left_sides) << ",\"masters\":[";
    for (std::size_t i = 0; i < checks.size(); ++i)
        out << (i ? "," : "") << checks[i];
    out << "],\"cases\":[\n";
    for (std::size_t i = 0; i < cases.size(); ++i)
        out << cases[i] << (i + 1 < cases.size() ? ",\n" : "\n");
    out << "]}\n";
    return 0;
}
