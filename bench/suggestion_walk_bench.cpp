// A designer who follows the engine's suggestions, on the sample family (Arg: the master, in font
// order). The master starts as the designer's default start leaves it (its kerning erased, the ten
// pairs of "HIHnHOHlnno" at 0), then the engine's messages are taken in order: a suggested model (a
// type-9 message) is set to the sample's own value of the pair, any other message is closed. After
// 10, 20, 40 and 80 suggestions the counters give how far the master's kerning lies from the
// sample's own over the frequent pairs (mean |difference| per 1000 em over the pairs either
// kerning holds, the share within 10 units per 1000 em, and the mean over every frequent pair,
// those both leave at 0 included), the models kept, the "Removed model status" messages (type 18)
// seen so far, and of those the ones about a model the walk had set; a table of the same goes to
// standard output. Beside it, per special spacing group, how many of the group's frequent pairs (a
// pair with a facing side in the group) moved by more than 20 per 1000 em since the checkpoint
// before (the first: since the walk's start), and at each checkpoint the mean |difference| per 1000
// em over the group's pairs and over the other frequent pairs (where the distance comes from).
// ZV_WALK_EACH_ANSWER=1 also reads those pairs after every answer and prints the answer that moved
// the largest share of each group (this kerns them after every answer, which may steer the walk),
// and the mix before and after that answer (its weights, the capitals' and each special group's
// tracking, group value/single value). Heavy (minutes per master): run it alone.
// ZV_SAMPLE=path/to/font.json walks another font; ZV_WALK_ANSWERS=N stops after N answers (the
// checkpoints up to N).
//
// BM_OneAnswer, on the same start: twenty models at the sample's values of pairs of basic Latin
// letters spread over its kerning, then one answer in a special spacing group, the pair of
// "T/hyphen V/hyphen hyphen/T A/quoteright A/quotedblright" whose kerning lies farthest from the
// sample's (ZV_ONE_ANSWER=left/right picks another), set at the sample's value; printed: the
// groups' tracking and the group's other frequent pairs before and after the answer.
//
// BM_LetterModels, on the same start: models of the sample's kerned pairs of two basic Latin
// letters only, at its values, added in a fixed shuffled order; after 10, 20, 40, 80 and 160 of
// them, the mean |difference| per 1000 em over every frequent pair, over those outside the special
// spacing groups and over each group's. With no model in a special group, what the letters' models
// alone make of the groups' pairs, and whether more of them bring those pairs closer.
#include "ZVreport.h"
#include "ZVrework.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <string>

namespace {

constexpr std::array<std::size_t, 4> kCheckpoints{10, 20, 40, 80};
constexpr std::array<std::size_t, 5> kLetterModelCounts{10, 20, 40, 80, 160};
constexpr int kMostMessages = 4000; // a walk that never ends is cut off here

constexpr double kMovedPer1000 = 20; // a pair moved when its value changed by more than this

struct Checkpoint {
    std::size_t suggestions = 0;
    double mean_per_1000 = 0, percent_within = 0;
    /// The same mean over every frequent pair, a pair the kerning leaves at 0 included: the
    /// distance above counts only the pairs either kerning holds, so writing a pair at 0 instead
    /// of a small value can raise it; this one only falls when the kerning comes closer.
    double mean_per_1000_frequent = 0;
    std::size_t models = 0, removed = 0, removed_set = 0, zero_suggestions = 0;
    std::map<int, std::size_t> moved; ///< per special group, its pairs moved since the last
    /// Per special group, the mean |difference| per 1000 em over its pairs; kOtherPairs: over
    /// the frequent pairs with no facing side in one.
    std::map<int, double> mean_per_1000_in;
};

using Kerning = std::map<ZVglyph_pair, int>;

constexpr int kOtherPairs = -1; // the frequent pairs outside every special group

// The frequent pairs of each special spacing group: a pair counts for the group of each facing
// side that is in one (a quote after a dash counts for both).
std::map<int, std::vector<ZVglyph_pair>> special_group_pairs(const ZVfontMM &mm,
                                                             const std::vector<ZVglyph_pair> &all) {
    std::map<int, std::vector<ZVglyph_pair>> out;
    for (const ZVglyph_pair &p : all) {
        const int l = mm.glyphsinfo.tracking_group(p.first, 1);
        const int r = mm.glyphsinfo.tracking_group(p.second, 0);
        if (l >= 2)
            out[l].push_back(p);
        if (r >= 2 && r != l)
            out[r].push_back(p);
    }
    return out;
}

// The frequent pairs with no facing side in a special group.
std::vector<ZVglyph_pair> pairs_outside(const std::map<int, std::vector<ZVglyph_pair>> &groups,
                                        const std::vector<ZVglyph_pair> &frequent) {
    std::set<ZVglyph_pair> special;
    for (const auto &[g, pairs] : groups)
        special.insert(pairs.begin(), pairs.end());
    std::vector<ZVglyph_pair> out;
    for (const ZVglyph_pair &p : frequent)
        if (!special.count(p))
            out.push_back(p);
    return out;
}

// The pairs of two basic Latin letters the sample kerns (not at 0), in glyph order.
std::vector<ZVglyph_pair> kerned_letter_pairs(const ZVfontMM &mm, const ZVreworkMaster &master) {
    const auto &names = mm.glyphsinfo._glyph_name_for_index;
    std::vector<ZVglyph_pair> letters;
    for (const auto &[p, v] : master.existing) {
        const std::string &l = names[p.first], &r = names[p.second];
        if (v != 0 && l.size() == 1 && r.size() == 1 && std::isalpha(l[0]) && std::isalpha(r[0]))
            letters.push_back(p);
    }
    return letters;
}

// A pair's value in a kerning (written or the sample's); a pair not in it is at 0.
template <class Values> typename Values::mapped_type value_in(const Values &k, ZVglyph_pair p) {
    const auto it = k.find(p);
    return it == k.end() ? typename Values::mapped_type{} : it->second;
}

// Pairs of the list whose written value differs by more than the limit.
std::size_t moved_pairs(const std::vector<ZVglyph_pair> &pairs, const Kerning &before,
                        const Kerning &now, double limit) {
    std::size_t moved = 0;
    for (const ZVglyph_pair &p : pairs)
        moved += std::abs(value_in(now, p) - value_in(before, p)) > limit;
    return moved;
}

// A tracking group's name: the capitals for group 1, else the font's name for it.
std::string group_name(const ZVfontMM &mm, std::size_t g) {
    const std::vector<std::string> &names = mm.glyphsinfo.tracking_group_names;
    if (g == 1)
        return "capitals";
    return g < names.size() ? names[g] : "group " + std::to_string(g);
}

// The mean |difference| per 1000 em between the kerning and the sample's over the pairs (a pair
// not written or not in the sample is at 0).
template <class Sample>
double mean_per_1000_over(const std::vector<ZVglyph_pair> &pairs, const Sample &sample,
                          const Kerning &k, double units_per_em) {
    if (pairs.empty())
        return 0;
    double sum = 0;
    for (const ZVglyph_pair &p : pairs)
        sum += std::fabs(static_cast<double>(value_in(sample, p)) - value_in(k, p));
    return sum / static_cast<double>(pairs.size()) * 1000 / units_per_em;
}

// The answer that moved the largest share of a group's pairs, and the mix before and after it.
struct LargestMove {
    std::size_t answer = 0, moved = 0;
    std::string pair, mix_before, mix_after;
};

// The master's tracking, the capitals' first: per group "name value/single value".
std::string tracking_text(const ZVfontMM &mm, const std::string &id) {
    const ZVtracking &t = mm.get_master(id).models.mix;
    std::string out;
    char buffer[64];
    for (std::size_t g = 1; g < t.values.size(); ++g) {
        std::snprintf(buffer, sizeof buffer, "%s%s %.2f/%.2f", out.empty() ? "" : ", ",
                      group_name(mm, g).c_str(), t.values[g], t.single(static_cast<int>(g)));
        out += buffer;
    }
    return out;
}

// The master's mix: its weights, then its tracking.
std::string mix_text(const ZVfontMM &mm, const std::string &id) {
    const ZVmix &m = mm.get_master(id).models.mix;
    char buffer[96];
    std::snprintf(buffer, sizeof buffer, "weights %.3f %.3f %.3f %.3f; ", m.weights[0],
                  m.weights[1], m.weights[2], m.weights[3]);
    return buffer + tracking_text(mm, id);
}

// The sample family (ZV_SAMPLE names another font) read and its engine built, with the master
// the benchmark's argument names; nothing, the benchmark skipped with the reason, otherwise.
std::optional<ZVreworkRoad> road_with_master(benchmark::State &state) {
    const char *env = std::getenv("ZV_SAMPLE");
    const std::string path = env ? env : std::string(ZV_SAMPLES_DIR) + "/Lato.json";
    std::string error;
    std::optional<ZVreworkRoad> road = load_rework_road(path, ZV_BUNDLE_DIR, error);
    if (!road) {
        state.SkipWithError(error.c_str());
        return std::nullopt;
    }
    if (static_cast<std::size_t>(state.range(0)) >= road->masters.size()) {
        state.SkipWithError("the font has fewer masters");
        return std::nullopt;
    }
    return road;
}

// The master the benchmark's argument names, of a road road_with_master gave.
const ZVreworkMaster &argument_master(const ZVreworkRoad &road, const benchmark::State &state) {
    return road.masters[static_cast<std::size_t>(state.range(0))];
}

// The master as the designer's default start leaves it: its kerning erased, the ten pairs of
// "HIHnHOHlnno" at 0.
void default_start(ZVfontMM &mm, const std::string &id) {
    std::vector<std::uint16_t> ten;
    for (char c : std::string("HIHnHOHlnno"))
        ten.push_back(mm.glyphsinfo.index_for_glyph_name(std::string(1, c)));
    mm.set_initial_unkerned_pairs(ten);
    mm.begin_start_up({id});
    mm.initial_processing(id, {});
}

// Every given pair shown, kerned and read as the plug-in writes it; then the visible text is
// emptied again, so that each edit kerns only the models.
Kerning kerning_of(ZVreworkRoad &road, const std::string &id,
                   const std::vector<ZVglyph_pair> &shown) {
    std::vector<std::uint16_t> run;
    for (const ZVglyph_pair &p : shown)
        run.insert(run.end(), {p.first, p.second, PLXlibNamespaceForZV::ZV_NO_GLYPH});
    road.mm().set_required_text(run, id);
    Kerning k = written_kerning(road, id);
    road.mm().set_required_text({}, id);
    return k;
}

void BM_SuggestionWalk(benchmark::State &state) {
    std::vector<Checkpoint> table;
    std::string master_name;
    std::map<int, std::vector<ZVglyph_pair>> groups;
    std::map<int, std::string> group_names;
    std::map<int, LargestMove> largest;
    const char *each_env = std::getenv("ZV_WALK_EACH_ANSWER");
    const bool each_answer = each_env && std::string(each_env) == "1";
    const char *answers_env = std::getenv("ZV_WALK_ANSWERS");
    const int answers_asked = answers_env ? std::atoi(answers_env) : 0;
    const std::size_t answers =
        answers_asked > 0 ? std::min(kCheckpoints.back(), static_cast<std::size_t>(answers_asked))
                          : kCheckpoints.back();
    for (auto _ : state) {
        state.PauseTiming();
        std::optional<ZVreworkRoad> road = road_with_master(state);
        if (!road)
            return;
        const ZVreworkMaster &master = argument_master(*road, state);
        master_name = master.name;
        ZVfontMM &mm = road->mm();
        const double units_per_em = road->font().unitsPerEm();
        state.ResumeTiming();

        default_start(mm, master.id);
        auto sample_value = [&](ZVglyph_pair p) { return value_in(master.existing, p); };
        groups = special_group_pairs(mm, road->frequent);
        std::vector<ZVglyph_pair> every_special_pair;
        for (const auto &[g, pairs] : groups) {
            group_names[g] = group_name(mm, static_cast<std::size_t>(g));
            every_special_pair.insert(every_special_pair.end(), pairs.begin(), pairs.end());
        }
        const std::vector<ZVglyph_pair> other_pairs = pairs_outside(groups, road->frequent);
        const double limit = kMovedPer1000 * units_per_em / 1000;
        Kerning at_last_checkpoint = kerning_of(*road, master.id, road->frequent);
        Kerning after_last_answer = at_last_checkpoint;
        largest.clear();

        table.clear();
        Checkpoint now;
        std::set<ZVglyph_pair> set_by_walk;
        ZVfeedback shown;
        std::string mix_before = each_answer ? mix_text(mm, master.id) : std::string();
        for (int messages = 0; messages < kMostMessages && now.suggestions < answers; ++messages) {
            mm.next_feedback(shown, master.id); // the message before is done with
            if (shown.type == ZVfeedback::none)
                break;
            if (shown.type == ZVfeedback::model_status_removed && !shown.pairs.empty()) {
                ++now.removed;
                now.removed_set += set_by_walk.count(shown.pairs.front().indices);
            }
            if (shown.type != ZVfeedback::suggested_model || shown.pairs.empty())
                continue; // closed with its button
            const ZVglyph_pair pair = shown.pairs.front().indices;
            const float value = sample_value(pair);
            now.zero_suggestions += value == 0;
            mm.set_value(pair, value, master.id);
            set_by_walk.insert(pair);
            ++now.suggestions;
            if (each_answer) {
                const Kerning k = kerning_of(*road, master.id, every_special_pair);
                const std::string mix_after = mix_text(mm, master.id);
                for (const auto &[g, pairs] : groups) {
                    const std::size_t moved = moved_pairs(pairs, after_last_answer, k, limit);
                    if (moved > largest[g].moved)
                        largest[g] = {now.suggestions, moved, ZVpairName(mm, pair), mix_before,
                                      mix_after};
                }
                after_last_answer = k;
                mix_before = mix_after;
            }
            if (std::find(kCheckpoints.begin(), kCheckpoints.end(), now.suggestions) ==
                kCheckpoints.end())
                continue;
            const Kerning k = kerning_of(*road, master.id, road->frequent);
            const ZVkerningDistance d = ZVkerningDistanceOf(master.existing, k, units_per_em);
            for (const auto &[g, pairs] : groups) {
                now.moved[g] = moved_pairs(pairs, at_last_checkpoint, k, limit);
                now.mean_per_1000_in[g] =
                    mean_per_1000_over(pairs, master.existing, k, units_per_em);
            }
            now.mean_per_1000_in[kOtherPairs] =
                mean_per_1000_over(other_pairs, master.existing, k, units_per_em);
            at_last_checkpoint = k;
            now.mean_per_1000 = d.meanDifference * 1000 / units_per_em;
            now.mean_per_1000_frequent =
                mean_per_1000_over(road->frequent, master.existing, k, units_per_em);
            now.percent_within = d.percentWithin;
            now.models = mm.get_number_of_models(master.id);
            table.push_back(now);
        }
        state.PauseTiming();
        road.reset();
        state.ResumeTiming();
    }
    std::printf("\n%s: suggestions  mean |diff|/1000 em  within 10  models  type-18 (of models "
                "set)  suggested pairs at 0  over every frequent pair\n",
                master_name.c_str());
    for (const Checkpoint &c : table) {
        std::printf("%s: %11zu  %18.2f  %8.1f%%  %6zu  %7zu (%zu)  %21zu  %22.2f\n",
                    master_name.c_str(), c.suggestions, c.mean_per_1000, c.percent_within, c.models,
                    c.removed, c.removed_set, c.zero_suggestions, c.mean_per_1000_frequent);
        const std::string at = "at" + std::to_string(c.suggestions) + "_";
        state.counters[at + "mean_per_1000"] = c.mean_per_1000;
        state.counters[at + "mean_per_1000_frequent"] = c.mean_per_1000_frequent;
        state.counters[at + "within_pct"] = c.percent_within;
        state.counters[at + "models"] = static_cast<double>(c.models);
        state.counters[at + "removed"] = static_cast<double>(c.removed);
    }
    std::printf("%s: special group (frequent pairs): pairs moved by more than %.0f per 1000 em "
                "since the checkpoint before, at",
                master_name.c_str(), kMovedPer1000);
    for (const Checkpoint &c : table)
        std::printf(" %zu", c.suggestions);
    std::printf("\n");
    auto mean_in = [&](int g) {
        for (const Checkpoint &c : table) {
            const auto it = c.mean_per_1000_in.find(g);
            std::printf(" %.2f", it == c.mean_per_1000_in.end() ? 0.0 : it->second);
        }
    };
    std::printf("%s:   other pairs: mean |diff|/1000 em", master_name.c_str());
    mean_in(kOtherPairs);
    std::printf("\n");
    for (const auto &[g, pairs] : groups) {
        std::printf("%s:   %s (%zu):", master_name.c_str(), group_names[g].c_str(), pairs.size());
        for (const Checkpoint &c : table) {
            const auto it = c.moved.find(g);
            std::printf(" %zu", it == c.moved.end() ? 0 : it->second);
        }
        std::printf("; mean |diff|/1000 em");
        mean_in(g);
        if (each_answer) {
            const LargestMove &m = largest[g];
            std::printf("; most by one answer: %zu (%.0f%%)", m.moved,
                        pairs.empty() ? 0.0 : 100.0 * static_cast<double>(m.moved) / pairs.size());
            if (m.moved != 0)
                std::printf(", answer %zu (%s)", m.answer, m.pair.c_str());
        }
        std::printf("\n");
        if (each_answer && largest[g].moved != 0)
            std::printf("%s:     mix before: %s\n%s:     mix after:  %s\n", master_name.c_str(),
                        largest[g].mix_before.c_str(), master_name.c_str(),
                        largest[g].mix_after.c_str());
    }
}
BENCHMARK(BM_SuggestionWalk)
    ->DenseRange(0, 2)
    ->Unit(benchmark::kSecond)
    ->Iterations(1)
    ->UseRealTime();

void BM_OneAnswer(benchmark::State &state) {
    const char *chosen_env = std::getenv("ZV_ONE_ANSWER");
    for (auto _ : state) {
        std::optional<ZVreworkRoad> road = road_with_master(state);
        if (!road)
            return;
        const ZVreworkMaster &master = argument_master(*road, state);
        ZVfontMM &mm = road->mm();
        const double per_1000 = 1000.0 / road->font().unitsPerEm();
        auto glyph = [&](const std::string &name) {
            return mm.glyphsinfo.index_for_glyph_name(name);
        };
        auto sample_value = [&](ZVglyph_pair p) { return value_in(master.existing, p); };

        default_start(mm, master.id);
        // Twenty models at the sample's values, spread over its kerned pairs of two letters.
        const std::vector<ZVglyph_pair> letters = kerned_letter_pairs(mm, master);
        const std::size_t step = std::max<std::size_t>(letters.size() / 20, 1);
        for (std::size_t i = 0; i < 20 && i * step < letters.size(); ++i)
            mm.set_value(letters[i * step], sample_value(letters[i * step]), master.id);

        std::vector<ZVglyph_pair> offered;
        for (const char *name :
             chosen_env ? std::vector<const char *>{chosen_env}
                        : std::vector<const char *>{"T/hyphen", "V/hyphen", "hyphen/T",
                                                    "A/quoteright", "A/quotedblright"}) {
            const std::string text = name;
            const std::size_t slash = text.find('/');
            const ZVglyph_pair p{glyph(text.substr(0, slash)), glyph(text.substr(slash + 1))};
            if (slash != std::string::npos && p.first != PLXlibNamespaceForZV::ZV_NO_GLYPH &&
                p.second != PLXlibNamespaceForZV::ZV_NO_GLYPH)
                offered.push_back(p);
        }
        if (offered.empty()) {
            state.SkipWithError("no such pair in the font");
            return;
        }
        const std::map<int, std::vector<ZVglyph_pair>> groups =
            special_group_pairs(mm, road->frequent);
        std::vector<ZVglyph_pair> shown = offered;
        for (const auto &[g, pairs] : groups)
            shown.insert(shown.end(), pairs.begin(), pairs.end());
        const std::string tracking_before = tracking_text(mm, master.id);
        const Kerning before = kerning_of(*road, master.id, shown);
        ZVglyph_pair answer = offered.front();
        std::printf("\n%s: %zu models; the offered answers, engine and sample (per 1000 em):",
                    master.name.c_str(), mm.get_number_of_models(master.id));
        for (const ZVglyph_pair &p : offered) {
            std::printf(" %s %.0f/%.0f", ZVpairName(mm, p).c_str(), value_in(before, p) * per_1000,
                        sample_value(p) * per_1000);
            if (std::fabs(value_in(before, p) - sample_value(p)) >
                std::fabs(value_in(before, answer) - sample_value(answer)))
                answer = p;
        }
        const int l = mm.glyphsinfo.tracking_group(answer.first, 1);
        const int group = l >= 2 ? l : mm.glyphsinfo.tracking_group(answer.second, 0);
        mm.set_value(answer, sample_value(answer), master.id);
        const Kerning after = kerning_of(*road, master.id, shown);

        const auto it = groups.find(group);
        const std::vector<ZVglyph_pair> members =
            it == groups.end() ? std::vector<ZVglyph_pair>{} : it->second;
        std::printf("\n%s: answer %s at %.0f per 1000 em (the engine had %.0f); the group %s\n",
                    master.name.c_str(), ZVpairName(mm, answer).c_str(),
                    sample_value(answer) * per_1000, value_in(before, answer) * per_1000,
                    group_name(mm, static_cast<std::size_t>(std::max(group, 0))).c_str());
        std::printf("%s: tracking before: %s\n%s: tracking after:  %s\n", master.name.c_str(),
                    tracking_before.c_str(), master.name.c_str(),
                    tracking_text(mm, master.id).c_str());
        double moved_sum = 0, off_before = 0, off_after = 0;
        std::size_t moved_far = 0, counted = 0;
        std::vector<std::pair<double, std::string>> lines;
        for (const ZVglyph_pair &p : members) {
            if (p == answer)
                continue;
            const double b = value_in(before, p) * per_1000, a = value_in(after, p) * per_1000;
            const double s = sample_value(p) * per_1000;
            ++counted;
            moved_sum += a - b;
            moved_far += std::fabs(a - b) > kMovedPer1000;
            off_before += std::fabs(b - s);
            off_after += std::fabs(a - s);
            char line[160];
            std::snprintf(line, sizeof line, "%s: %24s %6.0f -> %6.0f  (sample %6.0f)",
                          master.name.c_str(), ZVpairName(mm, p).c_str(), b, a, s);
            lines.push_back({-std::fabs(a - b), line});
        }
        const double n = static_cast<double>(std::max<std::size_t>(counted, 1));
        std::printf("%s: the group's %zu other frequent pairs: mean move %+.1f per 1000 em, %zu "
                    "moved by more than %.0f; mean |difference| from the sample %.1f -> %.1f\n",
                    master.name.c_str(), counted, moved_sum / n, moved_far, kMovedPer1000,
                    off_before / n, off_after / n);
        std::stable_sort(lines.begin(), lines.end(),
                         [](const auto &a, const auto &b) { return a.first < b.first; });
        for (const auto &[key, line] : lines)
            std::printf("%s\n", line.c_str());
        state.counters["moved_far"] = static_cast<double>(moved_far);
        state.counters["mean_move"] = moved_sum / n;
        state.counters["off_before"] = off_before / n;
        state.counters["off_after"] = off_after / n;
    }
}
BENCHMARK(BM_OneAnswer)->DenseRange(0, 2)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

void BM_LetterModels(benchmark::State &state) {
    for (auto _ : state) {
        std::optional<ZVreworkRoad> road = road_with_master(state);
        if (!road)
            return;
        const ZVreworkMaster &master = argument_master(*road, state);
        ZVfontMM &mm = road->mm();
        const double units_per_em = road->font().unitsPerEm();
        default_start(mm, master.id);

        std::vector<ZVglyph_pair> letters = kerned_letter_pairs(mm, master);
        std::uint32_t seed = 12345; // a fixed shuffle, the same on every run
        for (std::size_t i = letters.size(); i > 1; --i) {
            seed = seed * 1103515245u + 12345u;
            std::swap(letters[i - 1], letters[(seed >> 8) % i]);
        }
        const std::map<int, std::vector<ZVglyph_pair>> groups =
            special_group_pairs(mm, road->frequent);
        const std::vector<ZVglyph_pair> others = pairs_outside(groups, road->frequent);
        std::printf("\n%s: letter models  mean |diff|/1000 em: every frequent pair, other pairs",
                    master.name.c_str());
        for (const auto &[g, pairs] : groups)
            std::printf(", %s", group_name(mm, static_cast<std::size_t>(g)).c_str());
        std::printf("\n");
        std::size_t set = 0;
        for (const std::size_t n : kLetterModelCounts) {
            for (; set < n && set < letters.size(); ++set)
                mm.set_value(letters[set], value_in(master.existing, letters[set]), master.id);
            const Kerning k = kerning_of(*road, master.id, road->frequent);
            const double all = mean_per_1000_over(road->frequent, master.existing, k, units_per_em);
            std::printf("%s: %13zu  %.2f %.2f", master.name.c_str(), set, all,
                        mean_per_1000_over(others, master.existing, k, units_per_em));
            for (const auto &[g, pairs] : groups)
                std::printf(" %.2f", mean_per_1000_over(pairs, master.existing, k, units_per_em));
            std::printf("\n");
            std::fflush(stdout);
            state.counters["at" + std::to_string(n) + "_mean_per_1000_frequent"] = all;
        }
    }
}
BENCHMARK(BM_LetterModels)
    ->DenseRange(0, 2)
    ->Unit(benchmark::kSecond)
    ->Iterations(1)
    ->UseRealTime();

} // namespace
