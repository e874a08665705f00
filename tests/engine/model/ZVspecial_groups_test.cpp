// Custom spacing groups with few models of their own: how far one new model moves the group.
#include "autopairs_fixture.h"
#include "engine/model/ZVautopairs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using zvtest::DemoGlyphs;

// The demo glyphs with the hyphen and the quote each in a custom group of its own.
const DemoGlyphs &grouped_glyphs() {
    static const DemoGlyphs d = [] {
        DemoGlyphs g;
        g.glyphs.glyphs[g.index("hyphen")].tracking_group = {2, 2};
        g.glyphs.glyphs[g.index("quoteright")].tracking_group = {3, 3};
        return g;
    }();
    return d;
}

const std::vector<const char *> kLetters = {"H", "O", "T", "V", "A", "n", "o", "p", "l", "v"};

struct Kerned {
    ZVmodels models;
    ZVautopairs set;
    explicit Kerned(const std::vector<ZVminipair> &pairs) : models(pairs) {
        const DemoGlyphs &d = grouped_glyphs();
        models.highest_tracking_group = 3;
        models.update_glyphs(d.glyphs);
        models.determine_mix_and_modelpairs(true);
        set = ZVautopairs(models, d.glyphs, {}, {}, zvtest::demo_features(d), d.font.info);
    }
    float value(const char *l, const char *r) {
        const DemoGlyphs &d = grouped_glyphs();
        return set
            .autokerned_pair({d.index(l), d.index(r)}, d.glyphs, models.mix,
                             models.modelpairs.pairs)
            .value;
    }
};

// The letter pairs with the glyph on one side, in both orders.
std::vector<std::pair<const char *, const char *>> pairs_with(const char *glyph) {
    std::vector<std::pair<const char *, const char *>> p;
    for (const char *l : kLetters) {
        p.push_back({l, glyph});
        p.push_back({glyph, l});
    }
    return p;
}

} // namespace

TEST(SpecialGroupModels, ALoneLooserModelLeavesItsGroupsOtherPairs) {
    // One model in a group that had none, 30 units looser than the engine kerned it. The group's
    // other pairs have that one model's word for a looser group against the letter models' word
    // for where they are: each moves less than the model did, and the group as a whole less than
    // half as far.
    const DemoGlyphs &d = grouped_glyphs();
    const std::vector<ZVminipair> letters = zvtest::demo_models(d);
    Kerned before(letters);
    for (const char *group : {"hyphen", "quoteright"}) {
        for (const char *lone : {"T", "A", "o"}) {
            SCOPED_TRACE(testing::Message() << lone << "/" << group);
            std::vector<ZVminipair> with = letters;
            with.push_back(d.mini(lone, group, before.value(lone, group) + 30.f));
            Kerned after(with);
            ASSERT_EQ(after.models.size(), before.models.size() + 1) << "the new model stays";
            double sum = 0;
            int n = 0;
            for (const auto &[l, r] : pairs_with(group)) {
                if (std::string(l) == lone && std::string(r) == group)
                    continue;
                const double moved = std::fabs(after.value(l, r) - before.value(l, r));
                EXPECT_LT(moved, 30) << l << "/" << r;
                sum += moved;
                ++n;
            }
            EXPECT_LT(sum / n, 15) << "mean move of the group's other pairs";
        }
    }
}
