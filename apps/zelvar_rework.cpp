// The headless re-work road: the engine takes over a font that already has kerning, as the
// plug-in's activation does ("re-work the existing kerning"), and reports per master what it
// did and how far its kerning lies from the font's. Progress goes to standard error; --help lists
// the options.
#include "ZVcommandLine.h"
#include "ZVreport.h"
#include "ZVrework.h"

#include "engine/model/ZVautopairs.h"
#include "host/GSFontJSON.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <thread>

namespace {

// Prints one master's results after run_rework_road: its models, messages, written kerning,
// distance from the font's kerning, kept measurements and times; units_per_em goes to the distance
// measure.
void report(ZVreworkRoad &road, const ZVreworkMaster &m, double units_per_em) {
    ZVfontMM &mm = road.mm();
    const ZVfont &f = mm.get_master(m.id);
    std::printf("\n%s (%s)\n", m.name.c_str(), m.id.c_str());
    const std::vector<ZVglyph_pair> models = mm.get_models(m.id);
    std::printf("  models picked: %zu", models.size());
    // The models follow their count on the same line, the first after two spaces and the rest
    // after one.
    for (std::size_t i = 0; i < models.size(); ++i)
        std::printf("%s%s", i == 0 ? "  " : " ", ZVpairName(mm, models[i]).c_str());
    std::printf("\n  messages: %zu\n", f.feedbacks.list.size());
    for (const ZVfeedback &fb : f.feedbacks.list)
        std::printf("    - %s\n", ZVmessageWords(fb, *road.bridge,
                                                 road.bridge->gsfont()->fontMasterForId(m.id),
                                                 "      ")
                                      .c_str());
    // kerned counts only non-zero written values while now.size() counts every written pair;
    // written values of -40 and 0 give 1 of 2 written.
    const std::map<ZVglyph_pair, int> now = written_kerning(road, m.id);
    std::size_t kerned = 0;
    for (const auto &[pair, v] : now)
        kerned += v != 0;
    const ZVkerningDistance d = ZVengineKerningDistance(m.existing, mm, m.id, units_per_em);
    std::printf("  kerned pairs: %zu (of %zu written), existing kerned pairs: %zu\n", kerned,
                now.size(), m.existing.size());
    std::printf("  against the existing kerning: %zu pairs compared, mean |difference| %.2f "
                "units, %.1f%% within %.0f units\n",
                d.compared, d.meanDifference, d.percentWithin, d.tolerance);
    // The average is taken only when records exist, so it never divides by zero; 2048000 bytes
    // kept over 1000 records prints 2.0 KB.
    if (f.autopairs && !f.autopairs->records.empty())
        std::printf("  measurements kept: %.1f KB per frequent pair\n",
                    static_cast<double>(f.autopairs->kept_bytes()) / 1024.0 /
                        static_cast<double>(f.autopairs->records.size()));
    // The kerning time is derived as the master's total minus its start-up.
    std::printf("  time: %.0f ms (start-up %.0f ms, kerning the frequent pairs %.0f ms)\n", m.ms,
                m.start_up_ms, m.ms - m.start_up_ms);
}

} // namespace

int main(int argc, char **argv) {
    std::string font_path = std::string(ZV_SAMPLES_DIR) + "/Lato.json";
    std::string bundle = ZV_BUNDLE_DIR;
    std::string out, dump;
    bool serial = false;
    ZVcommandLine line("zelvar_rework",
                       "Re-works the kerning a JSON font holds, as the plug-in does for a font it "
                       "never touched, with the engine alone, and prints per master its models, "
                       "messages and how far the new kerning lies from the font's.",
                       [&] { return ZVpluginVersionText(bundle); });
    line.fontArgument(font_path);
    line.option("--write", "OUT.json",
                "saves the font with the engine's kerning written over its own to OUT.json (the "
                "pairs the engine holds no value for keep theirs)",
                out);
    line.option("--dump", "STATE.txt",
                "writes every master's whole engine state as text (numbers in hexadecimal), to "
                "compare two runs with cmp",
                dump);
    line.flag("--serial", "runs the masters one at a time (else on worker threads)", serial);
    line.bundleOption(bundle);
    if (const std::optional<int> status = line.parse(argc, argv))
        return *status;
    const bool threads = !serial;
    if (line.refusesFont(font_path))
        return 1;
    ZVprogress progress(stderr);
    std::string error;
    // A place the font cannot be saved to is said now, not after every master has been re-worked.
    if (!out.empty() && !canWriteFontJSONFile(out, &error)) {
        ZVsay("zelvar_rework", error);
        return 1;
    }
    // The resources notice comes after the load and before the failure check, so it appears even
    // when the road cannot be built.
    std::optional<ZVreworkRoad> road = load_rework_road(font_path, bundle, error, &progress);
    ZVsayUnreadableResources("zelvar_rework");
    if (!road) {
        ZVsay("zelvar_rework", error);
        return 1;
    }
    // The run goes on either way; the note only tells which frequent pairs the results below rest
    // on.
    if (!road->frequencies_from_file)
        std::printf("Note: no pair frequencies in the plug-in bundle %s; the font's own kerned "
                    "pairs of printable ASCII characters stand in for the frequent pairs, all with "
                    "one frequency.\n",
                    bundle.c_str());
    // Each master the bridge will not start gets its reason printed before the empty check, so a
    // font with no usable master still says why.
    for (const GSFontMaster *m : road->font().fontMasters())
        if (const std::optional<std::string> why = road->bridge->whyMasterDoesNotStart(m))
            std::printf("%s\n", why->c_str());
    if (road->masters.empty()) {
        std::printf("%s has no master the engine can measure.\n", font_path.c_str());
        // Nothing re-worked is nothing to write: a file asked for and not written is a failure.
        for (const std::string *asked : {&out, &dump})
            if (!asked->empty())
                ZVsay("zelvar_rework",
                      *asked + " not written: " + font_path + " has no master the engine can measure");
        // Exits 0 when neither --write nor --dump was asked, 1 when either was.
        return out.empty() && dump.empty() ? 0 : 1;
    }
    std::printf("%s: %zu glyphs, %zu masters, %zu frequent pairs; loaded in %.0f ms\n",
                road->font().familyName().c_str(), road->mm().glyphsinfo.size(),
                road->masters.size(), road->frequent.size(), road->load_ms);
    // The master's name falls back to its id when fontMasterForId finds no master for it.
    for (const ZVemptiedOutline &e : road->bridge->emptiedOutlines()) {
        const GSFontMaster *m = road->font().fontMasterForId(e.master_id);
        std::printf("Left out (measured as an empty glyph, never kerned): %s in %s: %s\n",
                    e.glyph_name.c_str(), m ? m->name().c_str() : e.master_id.c_str(),
                    e.reason.c_str());
    }
    // The wall time covers run_rework_road alone, not the load or the reports.
    const auto start = std::chrono::steady_clock::now();
    run_rework_road(*road, threads, &progress);
    const double wall =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    for (const ZVreworkMaster &m : road->masters)
        report(*road, m, road->font().unitsPerEm());
    std::printf("\nAll masters %s: %.0f ms (%u cores)\n", threads ? "in parallel" : "one by one",
                wall, std::thread::hardware_concurrency());
    // Dividing by 1 << 20 turns the byte budget into megabytes.
    std::printf("Measurements and comparisons kept within %.0f MB for the font's %zu masters; "
                "%llu dropped measurements measured again\n",
                static_cast<double>(default_kept_budget()) / (1 << 20), road->mm().masters.size(),
                static_cast<unsigned long long>(ZVsource::measured_again_count()));
    if (!out.empty()) {
        std::vector<std::size_t> kept;
        // kept[i] is printed beside road->masters[i], pairing the two lists by index.
        if (!write_rework_road(*road, out, error, &kept)) {
            ZVsay("zelvar_rework", error);
            return 1;
        }
        std::printf("Kerning written to %s; the font's entries left as they were (pairs the "
                    "engine holds no value for):",
                    out.c_str());
        for (std::size_t i = 0; i < kept.size(); ++i)
            std::printf("%s %s %zu", i ? "," : "", road->masters[i].name.c_str(), kept[i]);
        std::printf("\n");
    }
    // The dump is written after the font, so a failing dump exits 1 even when OUT.json was already
    // saved.
    if (!dump.empty()) {
        if (!dump_rework_road(*road, dump, error)) {
            ZVsay("zelvar_rework", error);
            return 1;
        }
        std::printf("Engine state written to %s\n", dump.c_str());
    }
    return 0;
}
