// The bridge end to end: the sample family through the engine build, fonts with every kind of
// master, another open font as autokerning source, re-kerning from stored models, and edits in
// the host reaching the engine.
#include "bridge_fixture.h"
#include "host/GSFontJSON.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

using namespace PLXlibNamespaceForZV;
using namespace zvbridgetest;
using zvtesting::ClosesDocuments;
using zvtesting::GSFontBuilder;

namespace {

// Opens the sample family from the samples directory through the shared application and throws the
// host's error text as a runtime_error when that fails. A failing test therefore stops there
// instead of dereferencing a null document. The document is still open when this returns.
GSDocument &openSample() {
    std::string error;
    GSDocument *doc = GSApplication::sharedApplication().openDocumentWithContentsOfFile(
        std::string(ZV_SAMPLES_DIR) + "/Lato.json", &error);
    if (!doc)
        throw std::runtime_error(error);
    return *doc;
}

// Maps an engine glyph index to its name through the engine font's glyphsinfo table. This lets the
// checks below compare engine pairs by name rather than by index order.
std::string nameOf(const ZVDataFromGlyphs &b, std::uint16_t g) {
    return b.get_zvfont()->glyphsinfo._glyph_name_for_index[g];
}

// The engine's model values of a master (engine units) by glyph-name pair.
std::map<std::pair<std::string, std::string>, float> modelValues(const ZVDataFromGlyphs &b,
                                                                 const ZVfont &m) {
    // Each model pair is keyed by its two glyph names. If two models had the same name pair, the
    // later one's value would replace the earlier one.
    std::map<std::pair<std::string, std::string>, float> out;
    for (const ZVsourcepair &p : m.models.pairs)
        out[{nameOf(b, p.indices.first), nameOf(b, p.indices.second)}] = p.value;
    return out;
}

} // namespace

TEST(BridgeScenario, TheSampleFamilyThroughTheEngineBuild) {
    ClosesDocuments closing;
    GSDocument &doc = openSample();
    GSFont &font = *doc.font();
    auto bridge = bind(doc);
    // The host font must pass inspection, which reports nothing, before the engine font is built.
    // ASSERT stops the test here otherwise.
    ASSERT_EQ(bridge->inspectGSFont(), std::nullopt);
    EXPECT_TRUE(bridge->font_is_untouched());
    // Builds the multi-master engine font; get_zvfont is read only after this call.
    bridge->initZVfont();
    ZVfontMM &mm = *bridge->get_zvfont();
    ASSERT_EQ(mm.masters.size(), 3u);
    for (const ZVfont &m : mm.masters)
        EXPECT_EQ(m.status, ZVfont::untouched) << m.name;
    EXPECT_TRUE(bridge->is_pre_kerned());
    EXPECT_TRUE(bridge->emptiedOutlines().empty());

    // Composites pair only the glyphs they set side by side, in every master: their accents
    // attach to the letter before them.
    std::multiset<std::pair<std::string, std::string>> composites, sideBySide;
    // A multiset is used so that repeated pairs are counted, not merged. The expected list has
    // period+period twice, so a composite adds one entry per adjacent pair of its components.
    for (const ZVglyph_pair &p : mm.features.composites_pairs)
        composites.insert({nameOf(*bridge, p.first), nameOf(*bridge, p.second)});
    // The twelve expected pairs are inserted three times, once per master, because composites are
    // paired in every master. The comparison therefore expects 36 entries.
    for (int k = 0; k < 3; ++k)
        for (const auto &[l, r] : std::vector<std::pair<std::string, std::string>>{
                 {"period", "period"}, {"period", "period"}, {"quoteleft", "quoteleft"},
                 {"quotesinglbase", "quotesinglbase"}, {"guilsinglleft", "guilsinglleft"},
                 {"guilsinglright", "guilsinglright"}, {"quotesingle", "quotesingle"},
                 {"quotereversed", "quotereversed"}, {"bar", "bar"}, {"glyph00960", "glyph00961"},
                 {"I", "J"}, {"i", "j"}})
            sideBySide.insert({l, r});
    EXPECT_EQ(composites, sideBySide);

    // The existing kerning as the re-work road read it (frequent pairs without substitutions),
    // and more: the pairs the substitutions make frequent.
    ZVfontMM plain;
    // A second bridge on the same font runs only initGlyphsinfo. The plain engine font thus shares
    // mm's glyph indices but has no masters or features. Its expanded pairs are the frequent pairs
    // without any substitutions.
    ZVDataFromGlyphs tableOnly(&font);
    tableOnly.initGlyphsinfo();
    plain.glyphsinfo = tableOnly.get_zvfont()->glyphsinfo;
    plain.load_pair_frequencies((std::string(ZV_RESOURCES_DIR) + "/pair_frequencies.txt").c_str());
    const std::vector<GSGlyph *> glyphs = font.glyphs();
    // For each master, each frequent pair is looked up in the host kerning, using the engine index
    // as a position in font.glyphs(). Values above 1e6 are skipped and not counted in read.
    for (std::size_t k = 0; k < 3; ++k) {
        const GSFontMaster *master = font.fontMasters()[k];
        std::size_t read = 0;
        for (const auto &[p, f] : plain.get_expanded_pairs()) {
            const double v = font.kerningForFontMasterIDFirstGlyph(master->id(), glyphs[p.first],
                                                                   glyphs[p.second], 0);
            if (v > 1e6)
                continue;
            ++read;
            const auto it = mm.masters[k].existing_pairs.find(p);
            ASSERT_NE(it, mm.masters[k].existing_pairs.end());
            // Every pair that was read must be in existing_pairs with exactly the host value as a
            // float, in font units and unscaled.
            EXPECT_EQ(it->second, static_cast<float>(v));
        }
        // Strictly greater: existing_pairs also holds the pairs that the substitutions make
        // frequent, which the plain engine font never reads.
        EXPECT_GT(mm.masters[k].existing_pairs.size(), read);
    }

    // Figure styles, superiors and fractions, ligatures.
    const auto flags = [&](const char *n) {
        // Looks up the glyph by its host name, so a name the bridge does not know would index
        // whatever zvIndexForGlyphName returns for it.
        return mm.glyphsinfo._category_for_index[bridge->zvIndexForGlyphName(n)].flags;
    };
    const auto category = [&](const char *n) {
        return mm.glyphsinfo._category_for_index[bridge->zvIndexForGlyphName(n)].category;
    };
    // The default figure one carries a Unicode and is the source for oldstyle and proportional
    // forms. It is the substitute for lining and tabular forms.
    EXPECT_EQ(flags("one"), ZV_HAS_UNICODE | ZV_REACHABLE_SUBSTITUTE | ZV_ONUM_SOURCE |
                                ZV_PNUM_SOURCE | ZV_LNUM_SUBSTITUTE | ZV_TNUM_SUBSTITUTE);
    EXPECT_EQ(flags("one.osf"), ZV_REACHABLE_SUBSTITUTE | ZV_ONUM_SUBSTITUTE | ZV_LNUM_SOURCE |
                                    ZV_PNUM_SOURCE | ZV_TNUM_SUBSTITUTE);
    EXPECT_EQ(flags("one.pf"), ZV_REACHABLE_SUBSTITUTE | ZV_ONUM_SOURCE);
    for (const char *n : {"n.numr", "n.dnom", "A.sups", "a.ordn"})
        EXPECT_EQ(category(n), ZV_OTHER_LETTER) << n;
    // Numerators, denominators, superiors and ordinals of letters become other letters, while the
    // denominator of a figure keeps its category.
    EXPECT_EQ(category("one.dnom"), ZV_OTHER); // not a letter: stays
    // Scans every feature, so if several carried the tag liga, the last one would be checked.
    const ZVfeature *liga = nullptr;
    for (const ZVfeature &f : mm.features.features)
        if (f.tag == "liga")
            liga = &f;
    ASSERT_NE(liga, nullptr);
    const std::uint16_t f = bridge->zvIndexForGlyphName("f"), t = bridge->zvIndexForGlyphName("t"),
                        ft = bridge->zvIndexForGlyphName("f_t");
    // True if any single substitution in the list maps source s to substitute d.
    auto holds = [](const std::vector<ZVsinglesub> &v, std::uint16_t s, std::uint16_t d) {
        return std::any_of(v.begin(), v.end(), [&](const ZVsinglesub &x) {
            return x.source == s && x.substitute == d;
        });
    };
    // t maps to f_t among the left substitutions and f maps to f_t among the right ones.
    EXPECT_TRUE(holds(liga->left_substitutions, t, ft));
    EXPECT_TRUE(holds(liga->right_substitutions, f, ft));
    // before counts expanded pairs that end in f_t and after counts those that start with it. More
    // than ten of each shows that the ligature took part in frequent pairs on both sides.
    std::size_t before = 0, after = 0;
    for (const auto &[p, frequency] : mm.get_expanded_pairs()) {
        before += p.second == ft;
        after += p.first == ft;
    }
    EXPECT_GT(before, 10u);
    EXPECT_GT(after, 10u);
}

// Each of the four masters takes a different road. Light is kerned from stored models, Regular is
// marked interpolated, Bold is autokerned from Light, and Linked links its metrics to the first
// master.
TEST(BridgeScenario, AFontWithEveryKindOfMaster) {
    ClosesDocuments closing;
    GSFontBuilder b;
    b.master("Light", 500, 700, {100})
        .master("Regular", 500, 700, {400})
        .master("Bold", 500, 700, {700})
        .master("Linked", 500, 700, {400});
    addDemoGlyphs(b);
    // o was called "round" when the models were stored.
    b.font().glyphForName("o")->setUserData(PlistValue("round"), "ZelvarName");
    b.font().ensureKerning();
    // Eleven models. n n and H H get no kerning value below, yet they are still counted as models.
    b.masterUserData(0, "ZelvarModels",
                     pairList({"n n", "round round", "H H", "n round", "round n", "l l", "H O",
                               "O H", "T round", "V round", "round v"}));
    b.masterUserData(0, "ZelvarIndependentPairs", pairList({"A V"}));
    const std::pair<const char *, double> kerning[] = {
        {"o o", -12}, {"n o", -6},  {"o n", -6},  {"l l", 8},   {"H O", -8},
        {"O H", -8},  {"T o", -90}, {"V o", -60}, {"o v", -16}, {"A V", -100}};
    for (const auto &[pair, value] : kerning) {
        const std::string p = pair;
        // Each entry is split at its first space into the left and right glyph names.
        b.kern(p.substr(0, p.find(' ')), p.substr(p.find(' ') + 1), value, 0);
    }
    b.masterUserData(1, "ZelvarIsInterpolated", PlistValue(1));
    b.masterUserData(2, "ZelvarAutokernedFrom", pairList({"", "Light"}));
    b.masterUserData(2, "ZelvarIndependentPairs", pairList({"T o"}));
    // The value -70 on master 2 belongs to its independent pair T o.
    b.kern("T", "o", -70, 2);
    // The host parameter alone gives this master the linked_metrics status.
    b.masterParameter(3, "Link Metrics With First Master", PlistValue(1));
    GSDocument &doc = b.open();
    auto bridge = built(doc);
    ZVfontMM &mm = *bridge->get_zvfont();
    ASSERT_EQ(mm.masters.size(), 4u);
    EXPECT_EQ(mm.masters[0].status, ZVfont::self_kerned);
    EXPECT_EQ(mm.masters[1].status, ZVfont::interpolated);
    EXPECT_EQ(mm.masters[2].status, ZVfont::autokerned_from_other);
    EXPECT_EQ(mm.masters[3].status, ZVfont::linked_metrics);

    // The stored names find o; the models carry the host's values in engine units (x-height 500
    // is 225 engine units).
    const auto models = modelValues(*bridge, mm.masters[0]);
    EXPECT_EQ(models.size(), 11u);
    // Worked example: an x-height of 500 is 225 engine units, a scale of 0.45. So -90 becomes
    // -40.5 and -12 becomes -5.4.
    EXPECT_FLOAT_EQ(models.at({"T", "o"}), -90 * 0.45f);
    EXPECT_FLOAT_EQ(models.at({"o", "o"}), -12 * 0.45f);
    EXPECT_EQ(mm.masters[0].independents.size(), 1u);
    // Independent pairs keep their font-unit value of -100, unscaled.
    EXPECT_EQ(mm.masters[0].independents[0].value, -100);
    // Regular at 400 lies halfway between Light at 100 and Bold at 700, since (400-100)/(700-100)
    // = 0.5. Its two sources are therefore weighted 0.5 each.
    EXPECT_EQ(mm.masters[1].interpolation_sources,
              (std::vector<std::pair<double, std::string>>{{0.5, "m0"}, {0.5, "m2"}}));
    ASSERT_EQ(mm.masters[2].independents.size(), 1u);
    EXPECT_EQ(mm.masters[2].independents[0].value, -70);

    // After the build the autokerned master takes over Light's engine.
    bridge->initAutokernedFrom();
    const ZVfont &bold = mm.masters[2];
    EXPECT_EQ(bold.status, ZVfont::engine_taken_over);
    std::set<std::pair<std::string, std::string>> taken;
    for (const ZVglyph_pair &p : bold.taken_over_modelpairs)
        taken.insert({nameOf(*bridge, p.first), nameOf(*bridge, p.second)});
    EXPECT_TRUE(taken.count({"T", "o"}));
    // Equal sizes mean no pair is listed twice. At least five pairs come over from Light's eleven
    // models.
    EXPECT_EQ(taken.size(), bold.taken_over_modelpairs.size());
    EXPECT_GE(taken.size(), 5u);
    // The taken-over models stay in the engine; they are not written into Bold's host user data.
    EXPECT_EQ(doc.font()->fontMasters()[2]->userDataForKey("ZelvarModels"), nullptr);
}

TEST(BridgeScenario, AnotherOpenDocumentLendsItsEngine) {
    ClosesDocuments closing;
    auto sourceFont = [](bool usable) {
        GSFontBuilder b("Family Light");
        b.master("Light");
        addDemoGlyphs(b);
        b.font().ensureKerning();
        b.masterUserData(0, "ZelvarModels", pairList({"n n", "o o", "H H", "T o", "V o"}));
        b.kern("T", "o", -90);
        b.kern("V", "o", -60);
        // A source whose feature code does not compile is open but cannot lend its engine.
        if (!usable)
            b.font().setFeatureCodeCompiles(false);
        return b;
    };
    auto targetFont = [] {
        GSFontBuilder b("Family Bold");
        b.master("Bold");
        addDemoGlyphs(b);
        b.font().ensureKerning();
        b.masterUserData(0, "ZelvarAutokernedFrom", pairList({"Family Light", "Light"}));
        return b;
    };
    GSApplication &app = GSApplication::sharedApplication();
    struct Step {
        const char *what;
        bool sourceOpen, sourceUsable;
        bool lends;
        bool waits; // a closed source is waited for; an open one that cannot lend is not
    } steps[] = {
        {"open", true, true, true, false},
        {"closed", false, true, false, true},
        {"refused", true, false, false, false},
    };
    // Each step opens fresh documents and closes them all at its end, so a step never sees the
    // previous step's source.
    for (const Step &s : steps) {
        SCOPED_TRACE(s.what);
        if (s.sourceOpen)
            sourceFont(s.sourceUsable).open("Family Light");
        GSDocument &doc = targetFont().open("Family Bold");
        auto bridge = built(doc);
        bridge->initAutokernedFrom();
        const ZVfont &bold = bridge->get_zvfont()->masters[0];
        // Only a refused source leaves Bold plainly kerned; a closed source still counts as taken
        // over while it is waited for. At least four of the source's five models come over only
        // when it actually lends.
        EXPECT_EQ(bold.status, s.lends || s.waits ? ZVfont::engine_taken_over : ZVfont::kerned);
        EXPECT_EQ(bold.taken_over_modelpairs.size() >= 4, s.lends);
        // The mark stays while the engine is lent, or while the master waits for its source to
        // open; a source open but refused is said and forgotten.
        EXPECT_EQ(doc.font()->fontMasters()[0]->userDataForKey("ZelvarAutokernedFrom") != nullptr,
                  s.lends || s.waits);
        // Only the refused case produces a notice, exactly one.
        EXPECT_EQ(bridge->masterNotices().size(), s.lends || s.waits ? 0u : 1u);
        app.closeAllDocuments();
    }
}

TEST(BridgeScenario, ReKerningTheSampleFromAFewModels) {
    ClosesDocuments closing;
    GSDocument &doc = openSample();
    GSFont &font = *doc.font();
    // Each master keeps ten pairs at zero and sixty of its kerned pairs of basic Latin letters,
    // stored as its models.
    const char *const zeros[][2] = {{"n", "n"}, {"o", "o"}, {"H", "H"}, {"n", "o"}, {"o", "n"},
                                    {"l", "l"}, {"i", "i"}, {"m", "n"}, {"u", "n"}, {"H", "O"}};
    std::map<std::string, std::map<std::pair<std::string, std::string>, double>> kept;
    // A glyph counts as a letter only if its Unicode is A to Z or a to z. A null glyph, or one
    // without Unicode (read as 0), is not a letter.
    const auto letter = [](const GSGlyph *g) {
        const std::uint32_t u = g ? g->unicodeChar() : 0;
        return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z');
    };
    // The ten zero pairs go in first, so emplace cannot overwrite them. Then kerned letter pairs
    // are added until 70 distinct pairs are held, and the ASSERT requires that the sample has
    // enough of them.
    for (const GSFontMaster *m : font.fontMasters()) {
        auto &pairs = kept[m->id()];
        for (const auto &[l, r] : zeros)
            pairs[{l, r}] = 0;
        for (const auto &[left, row] : *font.masterKerning(m->id(), 0)) {
            const GSGlyph *l = font.glyphForId(left);
            for (const auto &[right, value] : row) {
                const GSGlyph *r = font.glyphForId(right);
                if (pairs.size() < 70 && letter(l) && letter(r) && value != 0)
                    pairs.emplace(std::make_pair(l->name(), r->name()), value);
            }
        }
        ASSERT_EQ(pairs.size(), 70u);
    }
    GSKerningDictionary &kerning = *font.kerningDictionary();
    // All host kerning is removed, and only the kept pairs are written back and stored as models.
    // This is why the font no longer counts as untouched.
    kerning.removeAllObjects();
    for (GSFontMaster *m : font.fontMasters()) {
        PlistArray models;
        for (const auto &[p, value] : kept[m->id()]) {
            models.emplace_back(p.first + " " + p.second);
            font.setKerningForFontMasterID(m->id(), font.glyphForName(p.first)->id(),
                                           font.glyphForName(p.second)->id(), value, 0);
        }
        m->setUserData(PlistValue(models), "ZelvarModels");
    }
    auto bridge = built(doc);
    EXPECT_FALSE(bridge->font_is_untouched());
    const ZVfontMM &mm = *bridge->get_zvfont();
    for (std::size_t k = 0; k < 3; ++k) {
        const GSFontMaster *m = font.fontMasters()[k];
        SCOPED_TRACE(m->name());
        EXPECT_EQ(mm.masters[k].status, ZVfont::self_kerned);
        // The scale is 225 engine units per x-height; an x-height of 500, for example, gives 0.45.
        // Each model must then equal its host value times that scale.
        const double scale = 225.0 / m->xHeightValue();
        const auto models = modelValues(*bridge, mm.masters[k]);
        ASSERT_EQ(models.size(), 70u);
        for (const auto &[p, value] : kept[m->id()])
            EXPECT_FLOAT_EQ(models.at(p), static_cast<float>(value * scale))
                << p.first << " " << p.second;
    }
}

TEST(BridgeScenario, HostEditsReachTheEngine) {
    ClosesDocuments closing;
    GSFontBuilder b;
    b.master("Regular");
    addDemoGlyphs(b);
    // nnnn contains n only through nn, so an edit of n must travel two levels of nesting.
    b.glyph("nn").component("n").component("n", 560, 0);
    b.glyph("nnnn").component("nn").component("nn", 1120, 0); // draws n only through nn
    b.font().ensureKerning();
    b.masterUserData(0, "ZelvarModels",
                     pairList({"n n", "o o", "H H", "n o", "o n", "l l", "H O", "O H", "T o"}));
    b.masterUserData(0, "ZelvarIndependentPairs", pairList({"V o"}));
    b.kern("T", "o", -90);
    b.kern("V", "o", -60);
    b.kern("o", "o", -12);
    // The text tool shows To with the cursor at 1, between T and o, so that the UI state yields
    // the single pair T o.
    GSDocument &doc = b.open().textTool().tab("To").cursor(1);
    auto bridge = built(doc);
    ZVfontMM &mm = *bridge->get_zvfont();
    mm.initial_processing("m0", {});
    GSFont &font = *doc.font();

    // The designer changes the model under the cursor in the host.
    bridge->getUiState();
    ASSERT_EQ(bridge->currentPairs()->size(), 1u);
    const ZVglyph_pair to = bridge->currentPairs()->front();
    // The pair is snapshotted before the update is called, and the host value is changed to -75
    // first. The engine must then take -75 and keep the pair as a model.
    font.setKerningForFontMasterID("m0", "id-T", "id-o", -75, 0);
    const ZVsimplepair model = mm.get_pair(to, "");
    EXPECT_TRUE(bridge->updateValueFromGlyphsToZV(&model));
    EXPECT_EQ(mm.get_pair(to, "").value, -75);
    EXPECT_EQ(mm.get_pair(to, "").properties.kind(), ZV_MODEL);

    // ...and deletes the independent pair: it is autokerned again.
    const ZVglyph_pair vo{bridge->zvIndexForGlyphName("V"), bridge->zvIndexForGlyphName("o")};
    const ZVsimplepair independent = mm.get_pair(vo, "");
    ASSERT_EQ(independent.properties.kind(), ZV_INDEPENDENT);
    // Removing the pair from the host dictionary and passing the snapshot of the independent pair
    // makes the engine autokern it again.
    font.kerningDictionary()->removeValue("m0", "id-V", "id-o");
    EXPECT_TRUE(bridge->updateValueFromGlyphsToZV(&independent));
    EXPECT_NE(mm.get_pair(vo, "").properties.kind(), ZV_INDEPENDENT);

    // An outline edit of n is measured anew in n and in the composites drawn from it, nested
    // ones too.
    auto profiles = [&] {
        std::vector<std::vector<double>> out;
        for (const char *g : {"n", "nn", "nnnn", "o"})
            out.push_back(mm.masters[0].glyphs.glyphs[bridge->zvIndexForGlyphName(g)].left.depths);
        return out;
    };
    const auto before = profiles();
    GSLayer *n = font.glyphForName("n")->layers()[0];
    // Every shape of n's first layer is moved 30 units right, which changes its left-side depths.
    // o is untouched and serves as the control.
    for (const auto &shape : n->allShapes())
        shape->moveBy(30, 0);
    // Only n's layer is passed, yet nn and nnnn must be measured anew as well.
    bridge->updateZvfontWithModifiedLayer(n);
    const auto after = profiles();
    EXPECT_NE(after[0], before[0]);
    EXPECT_NE(after[1], before[1]);
    EXPECT_NE(after[2], before[2]);
    EXPECT_EQ(after[3], before[3]);
}
