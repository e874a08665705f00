// What the headless commands print of the engine's work: pairs by glyph names, the engine's
// messages in words, and how far new kerning lies from the kerning a font held before.
#pragma once

#include "ZVcommandLine.h"
#include "bridge/ZVDataToGlyphs.h"
#include "bridge/ZVResources.h"
#include "bridge/ZVUserData.h"
#include "engine/font/ZVfontMM.h"
#include "host/GSFontMaster.h"
#include "host/GSUnicodeText.h"
#include "plugin/ZVFeedbackText.h"

#include <cmath>
#include <cstddef>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <vector>

/// "left/right" by the engine's glyph names ("-" for an index it lacks).
inline std::string ZVpairName(const ZVfontMM &mm, ZVglyph_pair p) {
    const auto &names = mm.glyphsinfo._glyph_name_for_index;
    auto name = [&](std::uint16_t g) { return g < names.size() ? names[g] : std::string("-"); };
    return name(p.first) + "/" + name(p.second);
}

/// Says on standard error, each on a line after "`program`: ", what of the plug-in's bundle is
/// there but cannot be read (see ZVunreadableResources).
inline void ZVsayUnreadableResources(const char *program) {
    for (const std::string &problem : ZVunreadableResources())
        ZVsay(program, problem);
}

/// A character as a message names it: "€" (U+20AC); a control character by its code alone.
inline std::string ZVcharacterName(char32_t c) {
    char code[16];
    std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(c));
    if (c < 0x20 || c == 0x7F)
        return code;
    std::string text = "\"";
    appendUTF8(text, c);
    return text + "\" (" + code + ")";
}

/// An engine message with its words as the window's message area shows them (a message that
/// shows none says so with its number of pairs), each line break followed by `indent`. `master`
/// is the font master the message belongs to: its autokerning source fills types 4 and 5.
inline std::string ZVmessageWords(const ZVfeedback &f, const ZVDataFromGlyphs &bridge,
                                  const GSFontMaster *master, const std::string &indent) {
    std::optional<std::vector<std::string>> from;
    if (master)
        if (const auto source = zvuserdata::autokerningSource(*master))
            from = std::vector<std::string>{source->first, source->second};
    std::string text = ZVfeedbackText(f, bridge, from);
    if (text.empty())
        text = "(a message without words, " + std::to_string(f.pairs.size()) + " pairs)";
    for (std::size_t at = 0; (at = text.find('\n', at)) != std::string::npos;
         at += 1 + indent.size())
        text.insert(at + 1, indent);
    return text;
}

/// How far new kerning lies from the kerning before, over every pair either holds (a pair missing
/// from one counts as 0): the mean absolute difference and the share within 10 units per 1000 em.
struct ZVkerningDistance {
    std::size_t compared = 0;
    double meanDifference = 0; ///< font units
    double percentWithin = 0;  ///< of the pairs compared
    double tolerance = 0;      ///< font units
};

/// `before` and `now` map the same kind of pair to a value.
template <class Before, class Now>
ZVkerningDistance ZVkerningDistanceOf(const Before &before, const Now &now, double unitsPerEm) {
    std::map<typename Before::key_type, std::pair<double, double>> both;
    for (const auto &[pair, v] : before)
        both[pair].first = static_cast<double>(v);
    for (const auto &[pair, v] : now)
        both[pair].second = static_cast<double>(v);
    ZVkerningDistance d;
    d.tolerance = 10.0 * unitsPerEm / 1000.0;
    d.compared = both.size();
    if (both.empty())
        return d;
    double sum = 0;
    std::size_t within = 0;
    for (const auto &[pair, v] : both) {
        const double difference = std::fabs(v.first - v.second);
        sum += difference;
        within += difference <= d.tolerance;
    }
    const double n = static_cast<double>(both.size());
    d.meanDifference = sum / n;
    d.percentWithin = 100.0 * static_cast<double>(within) / n;
    return d;
}

/// A master's flat kerning as the bridge writes it into the font: the whole number of every
/// record it writes, keyed by glyph pair.
inline std::map<ZVglyph_pair, int> ZVwrittenKerning(ZVfontMM &mm, const std::string &masterId,
                                                    double unitsPerEm) {
    std::map<ZVglyph_pair, int> out;
    for (const auto &list : mm.get_single_master_flat_kerning(masterId).lists)
        for (const ZVsimplepair &r : list)
            if (const std::optional<int> v = ZVDataToGlyphs::writtenValue(r, unitsPerEm))
                out[r.indices] = *v;
    return out;
}

/// How far the kerning the bridge writes for a master lies from the font's kerning before
/// (`before`, by glyph pair), over the pairs the engine holds a record for: one it writes nothing
/// for counts as 0 (its entry goes); a pair of `before` it holds no record of keeps its entry and
/// is left out.
inline ZVkerningDistance ZVengineKerningDistance(const std::map<ZVglyph_pair, float> &before,
                                                 ZVfontMM &mm, const std::string &masterId,
                                                 double unitsPerEm) {
    std::map<ZVglyph_pair, float> held;
    for (const auto &list : mm.get_single_master_flat_kerning(masterId).lists)
        for (const ZVsimplepair &r : list)
            if (const auto it = before.find(r.indices); it != before.end())
                held.insert(*it);
    return ZVkerningDistanceOf(held, ZVwrittenKerning(mm, masterId, unitsPerEm), unitsPerEm);
}
