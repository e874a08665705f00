// The message the window shows for a master, and the record of one selected pair.
#include "engine/font/ZVfont.h"

#include <algorithm>

using PLXlibNamespaceForZV::ZV_NO_GLYPH;

namespace {

// Bit values for ZVUIpair.flags, one distinct bit each, so they combine with OR: an independent
// pair that cannot be kerned gets 4 | 8 | 16 | 32 = 60.
constexpr std::uint8_t kModelFlag = 1, kUserSetFlag = 2, kIndependentFlag = 4, kEditableFlag = 8,
                       kCannotBeModel = 16, kCannotBeAutokerned = 32;

} // namespace

// Maps the master's status to a message that takes priority over the feedback list, or -1 when the
// status forces none and the list decides. Statuses not named in the switch, and a kerned master
// that has models, leave -1.
int ZVfont::feedback_by_status() const {
    int by_status = -1;
    switch (status) {
    case linked_metrics:
        by_status = ZVfeedback::linked_metrics;
        break;
    case untouched:
        by_status = ZVfeedback::too_few_unkerned_pairs;
        break;
    case self_kerned:
    case being_processed:
    case autokerned_from_other:
        by_status = ZVfeedback::starting_up;
        break;
    case interpolated:
        by_status = ZVfeedback::interpolated;
        break;
    // Which of the two messages is shown depends only on whether this master has models of its
    // own.
    case engine_taken_over:
        by_status = has_models() ? ZVfeedback::autokerned_from_this_font
                                 : ZVfeedback::autokerned_from_other_font;
        break;
    case kerned:
        if (!has_models())
            by_status = ZVfeedback::no_models;
        break;
    }
    return by_status;
}

// Predicts whether next_feedback would refill the list from model suggestions. It answers false
// when the status forces a message or there are no autopairs. Otherwise it counts the entries that
// would remain once the shown message is removed. For example, a list of one entry matching the
// shown feedback leaves 0, so the answer is true.
bool ZVfont::chooses_suggestions(const ZVfeedback &feedback) const {
    if (feedback_by_status() >= 0 || !autopairs)
        return false;
    // As next_feedback goes: the message shown leaves the list (its first match), then an empty
    // list is filled with suggestions.
    std::size_t left = feedbacks.list.size();
    // A none feedback matches nothing, so it never takes an entry away.
    if (feedback.type != ZVfeedback::none &&
        std::any_of(feedbacks.list.begin(), feedbacks.list.end(),
                    [&](const ZVfeedback &f) { return f.matches(feedback); }))
        --left;
    return left == 0;
}

// The caller's feedback is the message now on screen; it is read to retire it and then overwritten
// in place with the next one.
void ZVfont::next_feedback(ZVfeedback &feedback, const std::vector<ZVfont> &masters) {
    const int by_status = feedback_by_status();
    // A status-forced message bypasses the list entirely: nothing is dismissed, removed or
    // suggested, and its pairs and tightness are cleared.
    if (by_status >= 0) {
        feedback.type = by_status;
        feedback.urgency = 0;
        feedback.pairs.clear();
        feedback.pair_is_too_tight = 0;
        return;
    }
    if (feedback.type == ZVfeedback::suggested_model && !feedback.pairs.empty() && autopairs) {
        // Refused for good: the next selection keeps it as a fixed member and looks past it.
        const auto it = autopairs->find_pair(feedback.pairs.front().indices);
        if (it != autopairs->records.end()) {
            // Stores the record's position in records, not the pair itself; the find keeps each
            // index in diverse only once.
            const auto index = static_cast<std::uint32_t>(it - autopairs->records.begin());
            std::vector<std::uint32_t> &refused = autopairs->diverse;
            if (std::find(refused.begin(), refused.end(), index) == refused.end())
                refused.push_back(index);
        }
    }
    // Only types 1 to 17 are remembered as dismissed, each at most once by matches; any other type
    // is just removed from the list.
    if (feedback.type >= 1 && feedback.type <= 17) {
        const bool known = std::any_of(feedbacks.dismissed.begin(), feedbacks.dismissed.end(),
                                       [&](const ZVfeedback &d) { return d.matches(feedback); });
        if (!known)
            feedbacks.dismissed.push_back(feedback);
    }
    if (feedback.type != ZVfeedback::none)
        feedbacks.remove(feedback);
    // Refills an empty list. Pairs that other started-up masters use as models are passed as
    // favoured, skipping this master and any master with the same name.
    if (feedbacks.list.empty() && autopairs) {
        std::set<ZVglyph_pair> favoured;
        for (const ZVfont &m : masters) {
            // A master still starting up on another thread is not read.
            if (&m == this || m.name == name || !m.started_up())
                continue;
            for (const ZVsourcepair &p : m.models.pairs)
                favoured.insert(p.indices);
        }
        for (const ZVfeedback &f : autopairs->model_suggestions(models, glyphs, favoured).list) {
            if (f.type == ZVfeedback::none)
                continue;
            // Removing before adding keeps one entry per suggestion even when an equal one is
            // already listed.
            feedbacks.remove(f);
            feedbacks.add(f);
        }
    }
    // The front is copied, not removed. It leaves the list on the next call, when it comes back as
    // the shown feedback.
    const ZVfeedback &next =
        feedbacks.list.empty() ? ZVfeedbacks::empty_feedback : feedbacks.list.front();
    feedback.type = next.type;
    feedback.urgency = next.urgency;
    feedback.pairs = next.pairs;
    feedback.pair_is_too_tight = next.pair_is_too_tight;
}

// Memoised per asked pair in details_memo by a linear scan, so the record built on the first call
// is returned while it stays in the memo.
const ZVUIpair &ZVfont::get_pair_details(ZVglyph_pair pair) {
    for (const auto &[asked, record] : details_memo)
        if (asked == pair)
            return record;
    // Interpolated masters read the cache as it stands without freshening it.
    if (status != interpolated)
        freshen_cache();
    const ZVsimplepair c = lookup(pair);
    // Either both cannot-bits are set or neither is.
    const std::uint8_t unkernable = kernable(pair) ? 0 : kCannotBeModel | kCannotBeAutokerned;
    ZVUIpair u;
    const int kind = c.properties.kind();
    // Independent pairs copy the cached values; only value is rounded, and min and max are not
    // rescaled.
    if (kind == ZV_INDEPENDENT) {
        u.indices = c.indices;
        u.value = round_half_away(c.value);
        u.value_min = c.value_min;
        u.value_max = c.value_max;
        u.frequency = c.frequency;
        u.properties = c.properties;
        u.flags = kIndependentFlag | kEditableFlag | unkernable;
    } else if (kind == ZV_MODEL || kind == ZV_USER_SET_AUTO) {
        // The mix and model pairs must be current before either span query below reads them.
        models.determine_mix_and_modelpairs(false);
        if (kind == ZV_MODEL) {
            u = models.min_max_span_info(pair, models.mix, models.modelpairs.pairs);
            u.value = round_half_away(static_cast<float>(u.value * unit_factor()));
        } else if (autopairs) {
            if (auto it = autopairs->find_pair(pair); it != autopairs->records.end()) {
                ZVsourcepair sp;
                static_cast<ZVpair &>(sp) = *it;
                sp.sources = {it->source_for_value(glyphs)};
                u = sp.min_max_span_info(models.mix, models.modelpairs.pairs);
            }
            u.value = round_pair_value(c, 2.0f);
        }
        // Both model and user-set spans are converted by unit_factor here, after the value was set
        // above.
        u.value_min = static_cast<float>(u.value_min * unit_factor());
        u.value_max = static_cast<float>(u.value_max * unit_factor());
    } else {
        // A pair of no listed kind reports no indices, but it is still editable and carries the
        // unkernable bits.
        u.indices = {ZV_NO_GLYPH, ZV_NO_GLYPH};
        u.flags = kEditableFlag | unkernable;
    }
    // Keyed by the asked pair, not u.indices, which may be the no-glyph pair.
    details_memo.emplace_back(pair, u);
    return details_memo.back().second;
}

// Calls get_pair_details first so the memo holds a record for the pair, which the loop at the end
// then updates.
float ZVfont::if_autokerned(ZVglyph_pair pair) {
    get_pair_details(pair);
    ZVsimplepair r;
    // For a pair that is itself a model, the mix is recomputed on a copy without it, so the pair's
    // own value does not predict itself.
    if (models.contains(pair)) {
        // What the pair would get from the other models alone.
        ZVmodels scratch;
        static_cast<ZVsourcepairs &>(scratch) = models;
        scratch.highest_tracking_group = models.highest_tracking_group;
        scratch.remove_pair(pair, false);
        scratch.determine_mix_and_modelpairs(false);
        r = models.if_autokerned(pair, scratch.mix, scratch.modelpairs.pairs, glyphs);
    } else {
        models.determine_mix_and_modelpairs(false);
        r = models.if_autokerned(pair, models.mix, models.modelpairs.pairs, glyphs);
    }
    // All three values are scaled before rounding, matching the units get_pair_details reports.
    r.value = static_cast<float>(r.value * unit_factor());
    r.value_min = static_cast<float>(r.value_min * unit_factor());
    r.value_max = static_cast<float>(r.value_max * unit_factor());
    const float v = round_pair_value(r, 2.0f);
    for (auto &[asked, record] : details_memo)
        if (asked == pair)
            record.if_autokerned = v;
    return v;
}

// Only two types act. newer_version adds a feedback without pairs; composite_pairs_added needs
// autopairs and a non-empty result, and is replaced rather than duplicated. Other types do
// nothing.
void ZVfont::generate_version_related_feedback(int type) {
    if (type == ZVfeedback::newer_version) {
        add_typed_feedback(feedbacks, type, {});
    } else if (type == ZVfeedback::composite_pairs_added && autopairs) {
        const ZVfeedback f = autopairs->added_composites_pairs();
        if (f.type != ZVfeedback::none && !f.pairs.empty()) {
            feedbacks.remove(f);
            feedbacks.add(f);
        }
    }
}
