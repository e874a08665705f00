/*
 * Moves kerning between the engine's glyph indices and the font's kerning tables.
 * glyphOrderForFont maps each engine glyph to its font position, a number for its category and
 * case, and the sides it may be grouped on. applyKerningGroups and groupedMasterKerning write
 * rebuilt groups and fitted entries back as group names and prefixed keys. effectiveKerning reads
 * a master's kerning the other way: each glyph or group key is expanded to the glyph pairs it
 * reaches, and each pair's value is asked of the font. Entries naming neither a glyph nor a group
 * are set aside, and fontKerningPairs and expandGroupKerning build on that result.
 */
#include "plugin/ZVGroupedKerningWriter.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <unordered_map>
#include <utility>
#include <vector>

using PLXlibNamespaceForZV::ZV_NO_KERNING_GROUP;
using PLXlibNamespaceForZV::ZVglyphsinfo;

namespace {

bool startsWith(const std::string &s, const std::string &prefix) {
    return s.compare(0, prefix.size(), prefix) == 0;
}

} // namespace

std::string glyphKind(const GSGlyph &glyph) {
    // The case comes from caseValue, with the subcategory used only when no case is set; a
    // subcategory other than the three named keeps no case.
    int letterCase = glyph.caseValue();
    if (letterCase == GSNoCase && glyph.subCategory()) {
        const std::string &sub = *glyph.subCategory();
        letterCase = sub == "Uppercase"   ? GSUppercase
                     : sub == "Lowercase" ? GSLowercase
                     : sub == "Smallcaps" ? GSSmallcaps
                                          : GSNoCase;
    }
    // Glyphs of the same category and case share a key; a glyph with no category gets a key
    // starting with "/".
    return glyph.category().value_or("") + "/" + std::to_string(letterCase);
}

ZVglyphorder glyphOrderForFont(const GSFont &font, const ZVglyphsinfo &info) {
    ZVglyphorder order;
    const std::vector<GSGlyph *> glyphs = font.glyphs();
    std::unordered_map<std::string, std::uint16_t> position;
    std::vector<std::uint16_t> kindAt;
    std::unordered_map<std::string, std::uint16_t> kinds;
    order.names.reserve(glyphs.size());
    // At most 65535 glyphs are placed, since 65535 in glyph_id marks an engine glyph with no font
    // glyph.
    for (std::size_t i = 0; i < glyphs.size() && i < 65535; ++i) {
        order.names.push_back(glyphs[i]->name());
        position.emplace(glyphs[i]->id(), static_cast<std::uint16_t>(i));
        // emplace keeps the number already given to a known kind. A new kind gets the count of
        // kinds before it, so kinds are numbered 0, 1, 2… in the order they are first met.
        kindAt.push_back(
            kinds.emplace(glyphKind(*glyphs[i]), static_cast<std::uint16_t>(kinds.size()))
                .first->second);
    }
    order.glyph_id.assign(info.size(), 65535);
    order.groupable.assign(info.size(), 0);
    order.kind.assign(info.size(), 0);
    for (std::size_t g = 0; g < info.size(); ++g) {
        // An engine glyph whose id is not among the placed font glyphs keeps 65535 and kind 0.
        if (const auto it = position.find(info._id_for_index[g]); it != position.end()) {
            order.glyph_id[g] = it->second;
            order.kind[g] = kindAt[it->second];
        }
        const auto index = static_cast<std::uint16_t>(g);
        // Bit 1 is set when the glyph has a tracking group on side 0 and bit 2 for side 1; 3 means
        // both.
        order.groupable[g] = static_cast<std::uint8_t>(
            (info.tracking_group(index, 0) != ZV_NO_KERNING_GROUP ? 1 : 0) |
            (info.tracking_group(index, 1) != ZV_NO_KERNING_GROUP ? 2 : 0));
    }
    return order;
}

void applyKerningGroups(GSFont &font, const ZVkerninggroups &groups, const ZVglyphsinfo &info) {
    const auto nameOf = [](const std::vector<ZVkerninggroup> &all,
                           const std::vector<std::int32_t> &of,
                           std::uint16_t g) -> std::optional<std::string> {
        // An index past the table or a negative group number gives no group, which clears the
        // glyph's group on that side.
        if (g >= of.size() || of[g] < 0)
            return std::nullopt;
        return all[static_cast<std::size_t>(of[g])].name;
    };
    for (GSGlyph *glyph : font.glyphs()) {
        // Every glyph of the font is set on both sides, so groups from before are replaced or
        // cleared.
        const std::uint16_t g = info.index_for_id(glyph->id());
        glyph->setRightKerningGroup(nameOf(groups.right_sides, groups.right_side_of, g));
        glyph->setLeftKerningGroup(nameOf(groups.left_sides, groups.left_side_of, g));
    }
}

GSMasterKerning groupedMasterKerning(const ZVwrittenkerning &kerning, const ZVkerninggroups &groups,
                                     const ZVglyphsinfo &info) {
    GSMasterKerning out;
    const auto id = [&](std::uint16_t g) -> const std::string * {
        return g < info.size() ? &info._id_for_index[g] : nullptr;
    };
    GSKerningRow *row = nullptr;
    std::uint16_t rowGlyph = 65535;
    for (const ZVkerningentry &e : kerning.glyph_entries) {
        const std::string *left = id(e.pair.first), *right = id(e.pair.second);
        // Entries whose glyph index is outside the engine's table are left out.
        if (!left || !right)
            continue;
        // The row is looked up again only when the left glyph changes; a left glyph met again
        // later finds its existing row by key.
        if (!row || e.pair.first != rowGlyph) {
            row = out.objectForKey(*left);
            if (!row)
                row = &out.setObject(GSKerningRow{}, *left);
            rowGlyph = e.pair.first;
        }
        row->setObject(static_cast<double>(e.value), *right);
    }
    for (const ZVclassentry &c : kerning.class_entries) {
        // Class entries whose group numbers are out of range are skipped.
        if (c.left_group >= groups.right_sides.size() || c.right_group >= groups.left_sides.size())
            continue;
        // The pair's left member is a right-side group, written under the left-group prefix; its
        // right member is a left-side group under the right-group prefix.
        const std::string left = GSLeftGroupPrefix + groups.right_sides[c.left_group].name;
        GSKerningRow *groupRow = out.objectForKey(left);
        if (!groupRow)
            groupRow = &out.setObject(GSKerningRow{}, left);
        groupRow->setObject(static_cast<double>(c.value),
                            GSRightGroupPrefix + groups.left_sides[c.right_group].name);
    }
    return out;
}

ZVeffectivekerning effectiveKerning(const GSFont &font, const std::string &masterId) {
    ZVeffectivekerning out;
    // A master without kerning gives an empty result, with any_group false.
    const GSMasterKerning *kerning = font.masterKerning(masterId, 0);
    if (!kerning)
        return out;
    const std::vector<GSGlyph *> glyphs = font.glyphs();
    std::unordered_map<const GSGlyph *, std::size_t> position;
    std::unordered_map<std::string, std::vector<std::size_t>> leftGroups, rightGroups;
    for (std::size_t i = 0; i < glyphs.size(); ++i) {
        position.emplace(glyphs[i], i);
        // A glyph's right group is what it kerns by on the left of a pair, so it is filed under
        // the left-group key, and its left group under the right-group key.
        if (glyphs[i]->rightKerningGroup())
            leftGroups[GSLeftGroupPrefix + *glyphs[i]->rightKerningGroup()].push_back(i);
        if (glyphs[i]->leftKerningGroup())
            rightGroups[GSRightGroupPrefix + *glyphs[i]->leftKerningGroup()].push_back(i);
    }
    // The glyphs a key reaches; `kept` is set for a key that names neither a group nor a glyph.
    const auto reach = [&](const std::string &key, const std::string &prefix,
                           const std::unordered_map<std::string, std::vector<std::size_t>> &groups,
                           bool &kept) -> std::vector<std::size_t> {
        kept = false;
        if (startsWith(key, prefix)) {
            out.any_group = true;
            const auto it = groups.find(key);
            // A group key that no glyph belongs to reaches nothing, so its entries disappear
            // rather than being kept.
            return it == groups.end() ? std::vector<std::size_t>{} : it->second;
        }
        if (const GSGlyph *g = font.glyphForId(key))
            return {position.at(g)};
        kept = true;
        return {};
    };
    for (const auto &[left, row] : *kerning) {
        bool leftKept = false;
        const std::vector<std::size_t> lefts = reach(left, GSLeftGroupPrefix, leftGroups, leftKept);
        for (const auto &[right, value] : row) {
            bool rightKept = false;
            const std::vector<std::size_t> rights =
                reach(right, GSRightGroupPrefix, rightGroups, rightKept);
            // An entry with either side unknown is copied unchanged into untouched, whatever the
            // other side names.
            if (leftKept || rightKept) {
                GSKerningRow *keptRow = out.untouched.objectForKey(left);
                if (!keptRow)
                    keptRow = &out.untouched.setObject(GSKerningRow{}, left);
                keptRow->setObject(value, right);
                continue;
            }
            // Each entry expands to every glyph pair it covers. A pair reached by several entries,
            // such as its glyph entry and its class entry, is listed once, at 0 for now.
            for (std::size_t l : lefts)
                for (std::size_t r : rights)
                    out.pairs.emplace(std::make_pair(l, r), 0.0);
        }
    }
    // The value each pair actually gets is asked of the font, so the font's own rule decides
    // between a glyph entry and a class entry.
    for (auto &[pair, value] : out.pairs)
        value = font.kerningForFontMasterIDFirstGlyph(masterId, glyphs[pair.first],
                                                      glyphs[pair.second], 0);
    return out;
}

ZVfontkerning fontKerningPairs(const GSFont &font, const std::string &masterId,
                               const ZVglyphsinfo &info) {
    ZVeffectivekerning effective = effectiveKerning(font, masterId);
    const std::vector<GSGlyph *> glyphs = font.glyphs();
    ZVfontkerning out;
    for (const auto &[pair, value] : effective.pairs) {
        const std::uint16_t l = info.index_for_id(glyphs[pair.first]->id());
        const std::uint16_t r = info.index_for_id(glyphs[pair.second]->id());
        // Pairs the font resolves to no kerning and glyphs the engine does not know are left out.
        // Values round to the nearest unit, with halves going away from zero, so -2.5 becomes -3.
        if (value == GSNoKerningValue || l == PLXlibNamespaceForZV::ZV_NO_GLYPH ||
            r == PLXlibNamespaceForZV::ZV_NO_GLYPH) {
            continue;
        }
        out.pairs.emplace_back(ZVglyph_pair{l, r}, static_cast<std::int32_t>(std::lround(value)));
    }
    std::sort(out.pairs.begin(), out.pairs.end());
    out.untouched = std::move(effective.untouched);
    return out;
}

bool expandGroupKerning(GSFont &font, const std::string &masterId) {
    ZVeffectivekerning effective = effectiveKerning(font, masterId);
    // Without any group key the master's kerning is left as it is, and false reports that nothing
    // changed.
    if (!effective.any_group)
        return false;
    const std::vector<GSGlyph *> glyphs = font.glyphs();
    GSMasterKerning out;
    GSKerningRow *row = nullptr;
    std::size_t rowGlyph = glyphs.size();
    for (const auto &[pair, value] : effective.pairs) {
        if (value == GSNoKerningValue)
            continue;
        if (!row || pair.first != rowGlyph) {
            row = &out.setObject(GSKerningRow{}, glyphs[pair.first]->id());
            rowGlyph = pair.first;
        }
        row->setObject(value, glyphs[pair.second]->id());
    }
    // Entries naming no glyph or group of the font are added back unchanged.
    addEntries(out, effective.untouched);
    // Replaces the master's whole kerning: group entries become glyph entries, and pairs resolving
    // to no kerning are gone.
    font.ensureKerning().setObject(std::move(out), masterId);
    return true;
}

void addEntries(GSMasterKerning &into, const GSMasterKerning &entries) {
    // Merges row by row; where both tables hold a value for the same left and right key, the one
    // from `entries` wins.
    for (const auto &[left, row] : entries) {
        GSKerningRow *to = into.objectForKey(left);
        if (!to)
            to = &into.setObject(GSKerningRow{}, left);
        for (const auto &[right, value] : row)
            to->setObject(value, right);
    }
}
