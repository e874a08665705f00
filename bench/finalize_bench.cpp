// The finalisation's kerning on the sample family's three masters (their existing kerning as
// targets): the grouping, and each master's grouped kerning fitted into half its size.
#include "plugin/ZVkerningfit.h"
#include "sample_kerning_targets.h"

#include <benchmark/benchmark.h>

namespace {

// The targets are built once, on the first call, and shared by every benchmark below, so building
// them is never timed.
const zvtest::SampleKerningTargets &sample() {
    static const zvtest::SampleKerningTargets s = zvtest::sample_kerning_targets();
    return s;
}

// The tolerance follows the sample font's units per em; it is computed again on each call,
// including inside the timed loops.
double tolerance() { return grouping_tolerance(sample().font->unitsPerEm()); }

void BM_GroupAndFitThreeMasters(benchmark::State &state) {
    const auto &s = sample();
    // Each master's limit is half the byte size of its kerning under groups made before the loop;
    // for example, 10000 bytes grouped gives a limit of 5000, which the timed fits must meet.
    std::vector<std::size_t> limits;
    const ZVkerninggroups groups = make_kerning_groups(s.targets, s.order, tolerance());
    for (const auto &targets : s.targets)
        limits.push_back(kerning_size(grouped_kerning(targets, groups), groups, s.order).bytes / 2);
    std::size_t written = 0;
    for (auto _ : state) {
        const ZVkerninggroups g = make_kerning_groups(s.targets, s.order, tolerance());
        for (std::size_t m = 0; m < s.targets.size(); ++m) {
            const ZVkerningfit fit =
                fit_kerning_size(grouped_kerning(s.targets[m], g), g, s.order, limits[m], tolerance());
            // The count of kept glyph entries adds up over all iterations and is passed to
            // DoNotOptimize, so the compiler keeps the fits.
            written += fit.kept.glyph_entries.size();
        }
        benchmark::DoNotOptimize(written);
    }
}
BENCHMARK(BM_GroupAndFitThreeMasters)->Unit(benchmark::kMillisecond);

void BM_GroupThreeMasters(benchmark::State &state) {
    const auto &s = sample();
    for (auto _ : state)
        benchmark::DoNotOptimize(make_kerning_groups(s.targets, s.order, tolerance()));
}
BENCHMARK(BM_GroupThreeMasters)->Unit(benchmark::kMillisecond);

void BM_FlatSizeOneMaster(benchmark::State &state) {
    const auto &s = sample();
    // This reads the second master's targets, so the sample must have at least two masters.
    const ZVwrittenkerning flat = flat_kerning(s.targets[1]);
    // The empty groups make the size that of ungrouped kerning.
    const ZVkerninggroups none;
    for (auto _ : state)
        benchmark::DoNotOptimize(kerning_size(flat, none, s.order));
}
BENCHMARK(BM_FlatSizeOneMaster)->Unit(benchmark::kMillisecond);

void BM_FlatFitThreeMastersAtHalf(benchmark::State &state) {
    const auto &s = sample();
    const ZVkerninggroups none;
    std::vector<ZVwrittenkerning> flat;
    std::vector<std::size_t> limits;
    for (const auto &targets : s.targets) {
        flat.push_back(flat_kerning(targets));
        // Each limit is half of that master's flat size, measured once before timing.
        limits.push_back(kerning_size(flat.back(), none, s.order).bytes / 2);
    }
    // The flat fits are given a tolerance of 0, unlike the grouped fit above.
    for (auto _ : state)
        for (std::size_t m = 0; m < flat.size(); ++m)
            benchmark::DoNotOptimize(fit_kerning_size(flat[m], none, s.order, limits[m], 0));
}
BENCHMARK(BM_FlatFitThreeMastersAtHalf)->Unit(benchmark::kMillisecond);

} // namespace
