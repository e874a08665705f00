#include "plugin/ZVkerningfit.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <functional>
#include <tuple>

namespace {

constexpr std::uint16_t kNoGlyphId = 65535;
constexpr std::size_t kNever = std::numeric_limits<std::size_t>::max();

/// The GPOS size of a master's kerning in glyph ids, the classes made once; which class pairs and
/// glyph entries are written is chosen per call.
class Measure {
  public:
    Measure(const ZVkerninggroups &groups, const ZVglyphorder &order) : order_(order) {
        const auto classes = [&](const std::vector<ZVkerninggroup> &from) {
            std::vector<std::vector<std::uint16_t>> out;
            out.reserve(from.size());
            for (const ZVkerninggroup &g : from) {
                std::vector<std::uint16_t> ids;
                for (std::uint16_t member : g.members)
                    if (const std::uint16_t id = glyph_id(member); id != kNoGlyphId)
                        ids.push_back(id);
                std::sort(ids.begin(), ids.end());
                out.push_back(std::move(ids));
            }
            return out;
        };
        gpos_.left_classes = classes(groups.right_sides);
        gpos_.right_classes = classes(groups.left_sides);
    }

    /// The size with the class pairs for which `keep_class(index)` holds and the glyph entries
    /// for which `keep_glyph(index)` holds.
    template <class KeepClass, class KeepGlyph>
    ZVgpossize operator()(const std::vector<ZVclassentry> &classes, KeepClass keep_class,
                          const std::vector<const ZVkerningentry *> &glyphs, KeepGlyph keep_glyph) {
        gpos_.class_pairs.clear();
        for (std::size_t k = 0; k < classes.size(); ++k) {
            const ZVclassentry &c = classes[k];
            if (c.left_group < gpos_.left_classes.size() &&
                c.right_group < gpos_.right_classes.size() && keep_class(k))
                gpos_.class_pairs.push_back({c.left_group, c.right_group, c.value});
        }
        gpos_.glyph_pairs.clear();
        for (std::size_t i = 0; i < glyphs.size(); ++i) {
            const ZVkerningentry &e = *glyphs[i];
            const std::uint16_t l = glyph_id(e.pair.first), r = glyph_id(e.pair.second);
            if (l != kNoGlyphId && r != kNoGlyphId && keep_glyph(i))
                gpos_.glyph_pairs.push_back({l, r, e.value});
        }
        return estimate_gpos_size(gpos_, order_.names);
    }

  private:
    std::uint16_t glyph_id(std::uint16_t g) const {
        return g < order_.glyph_id.size() ? order_.glyph_id[g] : kNoGlyphId;
    }
    const ZVglyphorder &order_;
    ZVgposkerning gpos_;
};

/// The drops of one master in their order, and what is written after the first n of them.
///
/// The order is by importance per byte of room: a glyph entry weighs its counted frequency ×
/// |its change| (to its class pair's value while the order has not reached the class pair, else
/// to 0) and takes 4 bytes; a class pair weighs |its value| × the counted frequencies of the pairs
/// it gives and takes the room of its cell (2 bytes) and of its exceptions further than the
/// tolerance from its value (which may go only once the order has reached it), less that of what
/// the designer set among the pairs it gives (written as glyph entries once it is left out).
/// When the order reaches a class pair, the pairs it gives and its exceptions go on in the order
/// on their own, weighing their whole value: the pairs it gave that the order has not taken are
/// glyph entries once it is left out.
///
/// A class pair reached still costs nothing while another class pair the order has not reached
/// keeps its row (its left class) and one keeps its column, and none of its far exceptions has
/// gone: until then it stays, and the pairs it gives keep its value.
class DropOrder {
  public:
    /// One pair with a value of its own.
    struct Pair {
        const ZVkerningentry *entry = nullptr;
        std::int32_t cls = -1;      ///< the class pair covering it, -1 none
        bool began_written = false; ///< a glyph entry before any drop (else class-given)
        bool far = false;           ///< further than the tolerance from its class pair
        std::size_t first_until = 0; ///< the drop that takes the glyph entry it began with
        /// Its class pair gave it its value when the order reached the class pair: from then on
        /// it is a glyph entry while the class pair is left out, until the drop `again_until`.
        bool again = false;
        std::size_t again_until = kNever;
    };
    /// One class pair.
    struct Class {
        std::size_t reached = kNever; ///< the drop that reaches it in the order
        std::size_t left_out = kNever; ///< the drop from which it is left out
        std::vector<std::uint32_t> pairs;
    };

    DropOrder(const ZVwrittenkerning &kerning, const ZVkerninggroups &groups, double tolerance)
        : kerning_(kerning), classes_(kerning.class_entries.size()) {
        const auto add = [&](const ZVkerningentry &e, bool written) {
            Pair p;
            p.entry = &e;
            if (const ZVclassentry *c = covering_class_pair(kerning, groups, e.pair)) {
                p.cls = static_cast<std::int32_t>(c - kerning.class_entries.data());
                p.far = std::abs(static_cast<double>(e.value) - c->value) > tolerance;
                classes_[static_cast<std::size_t>(p.cls)].pairs.push_back(
                    static_cast<std::uint32_t>(pairs_.size()));
            }
            p.began_written = written;
            if (written)
                p.first_until = kNever;
            pairs_.push_back(p);
        };
        pairs_.reserve(kerning.glyph_entries.size() + kerning.class_given.size());
        for (const ZVkerningentry &e : kerning.glyph_entries)
            add(e, true);
        for (const ZVkerningentry &e : kerning.class_given)
            add(e, false);
        entries_.reserve(pairs_.size());
        for (const Pair &p : pairs_)
            entries_.push_back(p.entry);
        run();
        // A row or a column lasts until the order reaches its last class pair.
        std::vector<std::size_t> row_ends(groups.right_sides.size(), 0),
            column_ends(groups.left_sides.size(), 0);
        for (std::size_t k = 0; k < classes_.size(); ++k) {
            const ZVclassentry &c = kerning.class_entries[k];
            row_ends[c.left_group] = std::max(row_ends[c.left_group], classes_[k].reached);
            column_ends[c.right_group] = std::max(column_ends[c.right_group], classes_[k].reached);
        }
        for (std::size_t k = 0; k < classes_.size(); ++k) {
            const ZVclassentry &c = kerning.class_entries[k];
            std::size_t left_out = std::min(row_ends[c.left_group], column_ends[c.right_group]);
            for (std::uint32_t i : classes_[k].pairs)
                if (pairs_[i].far && pairs_[i].began_written)
                    left_out = std::min(left_out, pairs_[i].first_until);
            classes_[k].left_out = left_out;
        }
    }

    std::size_t drops() const { return drops_; }
    const std::vector<Pair> &pairs() const { return pairs_; }
    const std::vector<Class> &classes() const { return classes_; }
    const std::vector<const ZVkerningentry *> &entries() const { return entries_; }

    bool kept(std::size_t k, std::size_t n) const { return n < classes_[k].left_out; }
    /// Whether the pair has a glyph entry after n drops.
    bool written(std::size_t i, std::size_t n) const {
        const Pair &p = pairs_[i];
        return n < p.first_until ||
               (p.again && n < p.again_until && !kept(static_cast<std::size_t>(p.cls), n));
    }
    /// The drop from which the pair does not come out as its value when it is not written.
    std::size_t lost_at(std::size_t i) const {
        const Pair &p = pairs_[i];
        if (p.began_written)
            return p.first_until;
        return std::max(classes_[static_cast<std::size_t>(p.cls)].left_out, p.again_until);
    }
    std::int32_t class_value(const Pair &p) const {
        return kerning_.class_entries[static_cast<std::size_t>(p.cls)].value;
    }

  private:
    /// A unit's place in the order: weight per byte, then counted frequency, then glyph entries
    /// before class pairs, each by (left, right) glyph or group indices.
    struct Key {
        double weight = 0;
        std::uint64_t frequency = 0;
        std::uint64_t place = 0; ///< class pair: bit 48; left index << 24; right index
        std::uint32_t index = 0; ///< into pairs_ or classes_
        bool is_class() const { return place >> 48; }
        auto tie() const { return std::tie(weight, frequency, place, index); }
        bool operator<(const Key &o) const { return tie() < o.tie(); }
        bool operator>(const Key &o) const { return o < *this; }
        bool operator==(const Key &o) const { return tie() == o.tie(); }
    };
    static std::uint64_t place(bool cls, std::uint32_t left, std::uint32_t right) {
        return (std::uint64_t{cls} << 48) | (std::uint64_t{left} << 24) | right;
    }
    enum class State : std::uint8_t { written, given, gone };

    /// The order: each time the glyph entry that may go or the class pair of least weight per
    /// byte.
    void run() {
        std::vector<State> state(pairs_.size());
        std::vector<std::uint64_t> given_frequency(classes_.size(), 0);
        std::vector<Key> pair_key(pairs_.size()), class_key(classes_.size());
        std::vector<char> pair_queued(pairs_.size(), 0), class_queued(classes_.size(), 0);
        // A heap (least first) whose keys go stale when a unit's weight changes: a stale key is
        // skipped. The first keys are heaped at once.
        std::vector<Key> heap;
        bool building = true;
        const auto push = [&](const Key &k) {
            heap.push_back(k);
            if (!building)
                std::push_heap(heap.begin(), heap.end(), std::greater<>());
        };
        const auto current = [&](const Key &k) {
            return k.is_class() ? class_queued[k.index] && class_key[k.index] == k
                                : pair_queued[k.index] && pair_key[k.index] == k;
        };
        const auto reached = [&](std::int32_t cls) {
            return cls < 0 || classes_[static_cast<std::size_t>(cls)].reached != kNever;
        };
        constexpr double kEntryBytes = 4, kCellBytes = 2;
        const auto key_of_pair = [&](std::uint32_t i) -> Key {
            const Pair &p = pairs_[i];
            const std::int64_t fallback = reached(p.cls) ? 0 : class_value(p);
            const std::int64_t weight = p.entry->frequency * std::abs(p.entry->value - fallback);
            return {static_cast<double>(weight) / kEntryBytes, p.entry->frequency,
                    place(false, p.entry->pair.first, p.entry->pair.second), i};
        };
        const auto queue_pair = [&](std::uint32_t i) {
            const Pair &p = pairs_[i];
            if (p.entry->never_dropped || (!reached(p.cls) && p.far))
                return;
            pair_key[i] = key_of_pair(i);
            push(pair_key[i]);
            pair_queued[i] = 1;
        };
        // The room of each class pair: its cell, its far exceptions, less the entries it spares.
        std::vector<double> room(classes_.size(), kCellBytes);
        for (const Pair &p : pairs_)
            if (p.cls >= 0 && p.began_written && p.far && !p.entry->never_dropped)
                room[static_cast<std::size_t>(p.cls)] += kEntryBytes;
            else if (p.cls >= 0 && !p.began_written && p.entry->never_dropped)
                room[static_cast<std::size_t>(p.cls)] -= kEntryBytes;
        const auto queue_class = [&](std::uint32_t k) {
            const ZVclassentry &c = kerning_.class_entries[k];
            const double weight = static_cast<double>(given_frequency[k]) * std::abs(c.value);
            class_key[k] = {weight / std::max(room[k], 1.0), given_frequency[k],
                            place(true, c.left_group, c.right_group), k};
            push(class_key[k]);
            class_queued[k] = 1;
        };
        // Entries under no class pair keep their weight: they wait sorted, apart from the heap.
        std::vector<std::uint32_t> fixed;
        for (std::uint32_t i = 0; i < pairs_.size(); ++i) {
            state[i] = pairs_[i].began_written ? State::written : State::given;
            if (state[i] == State::given) {
                given_frequency[static_cast<std::size_t>(pairs_[i].cls)] +=
                    pairs_[i].entry->frequency;
            } else if (pairs_[i].cls >= 0) {
                queue_pair(i);
            } else if (!pairs_[i].entry->never_dropped) {
                pair_key[i] = key_of_pair(i);
                fixed.push_back(i);
            }
        }
        std::sort(fixed.begin(), fixed.end(),
                  [&](std::uint32_t a, std::uint32_t b) { return pair_key[a] < pair_key[b]; });
        for (std::uint32_t k = 0; k < classes_.size(); ++k)
            queue_class(k);
        std::make_heap(heap.begin(), heap.end(), std::greater<>());
        building = false;

        std::size_t drops = 0;
        const auto pop = [&] {
            std::pop_heap(heap.begin(), heap.end(), std::greater<>());
            heap.pop_back();
        };
        for (auto next = fixed.begin();;) {
            while (!heap.empty() && !current(heap.front()))
                pop();
            if (next == fixed.end() && heap.empty())
                break;
            Key top;
            if (next != fixed.end() && (heap.empty() || pair_key[*next] < heap.front())) {
                top = pair_key[*next++];
            } else {
                top = heap.front();
                pop();
            }
            ++drops;
            const std::uint32_t index = top.index;
            if (!top.is_class()) {
                Pair &p = pairs_[index];
                pair_queued[index] = 0;
                (p.again ? p.again_until : p.first_until) = drops;
                if (!reached(p.cls)) {
                    // Within the tolerance of its class pair: it takes that value now.
                    state[index] = State::given;
                    given_frequency[static_cast<std::size_t>(p.cls)] += p.entry->frequency;
                    queue_class(static_cast<std::uint32_t>(p.cls));
                } else {
                    state[index] = State::gone;
                }
                continue;
            }
            class_queued[index] = 0;
            classes_[index].reached = drops;
            // The pairs it gives and its exceptions go on in the order on their own, weighing
            // their whole value: the first are glyph entries to be, once it is left out.
            for (std::uint32_t i : classes_[index].pairs) {
                if (state[i] == State::given) {
                    pairs_[i].again = true;
                    state[i] = State::written;
                }
                if (state[i] == State::written)
                    queue_pair(i); // one far from the class pair's value is free to go now
            }
        }
        drops_ = drops;
    }

    const ZVwrittenkerning &kerning_;
    std::vector<Pair> pairs_;
    std::vector<Class> classes_;
    std::vector<const ZVkerningentry *> entries_;
    std::size_t drops_ = 0;
};

} // namespace

ZVgpossize kerning_size(const ZVwrittenkerning &kerning, const ZVkerninggroups &groups,
                        const ZVglyphorder &order) {
    std::vector<const ZVkerningentry *> entries;
    entries.reserve(kerning.glyph_entries.size());
    for (const ZVkerningentry &e : kerning.glyph_entries)
        entries.push_back(&e);
    const auto all = [](std::size_t) { return true; };
    return Measure(groups, order)(kerning.class_entries, all, entries, all);
}

std::size_t kerning_size_limit(double kilobytes) {
    if (!(kilobytes > 0) || !std::isfinite(kilobytes))
        return 0;
    const double bytes = std::floor(kilobytes * 1000);
    if (bytes >= static_cast<double>(std::numeric_limits<std::size_t>::max()))
        return std::numeric_limits<std::size_t>::max();
    return bytes < 1 ? 1 : static_cast<std::size_t>(bytes);
}

ZVkerningfit fit_kerning_size(ZVwrittenkerning kerning, const ZVkerninggroups &groups,
                              const ZVglyphorder &order, std::size_t limit, double tolerance) {
    const DropOrder drops(kerning, groups, tolerance);
    const auto &pairs = drops.pairs();
    const auto &classes = drops.classes();
    Measure measure(groups, order);
    const auto size_after = [&](std::size_t n) {
        return measure(
            kerning.class_entries, [&](std::size_t k) { return drops.kept(k, n); },
            drops.entries(), [&](std::size_t i) { return drops.written(i, n); });
    };
    const auto fits = [&](const ZVgpossize &s) { return s.fits && s.bytes <= limit; };

    ZVkerningfit out;
    std::size_t n = 0;
    out.size = size_after(0);
    if (limit != 0 && !fits(out.size)) {
        const std::size_t all = drops.drops();
        ZVgpossize at_all = size_after(all);
        if (!fits(at_all)) {
            out.over_limit = true;
            n = all;
            out.size = at_all;
        } else {
            // The size shrinks as entries go: search the shortest prefix that fits.
            std::size_t too_short = 0, enough = all;
            while (enough - too_short > 1) {
                const std::size_t mid = too_short + (enough - too_short) / 2;
                ZVgpossize s = size_after(mid);
                if (fits(s)) {
                    enough = mid;
                    at_all = s;
                } else {
                    too_short = mid;
                }
            }
            n = enough;
            out.size = at_all;
        }
    }

    // The entries written after n drops and what every other pair comes out as. The pairs come
    // as two ascending runs: the glyph entries, then the pairs class pairs gave.
    std::vector<std::pair<std::size_t, std::size_t>> dropped; // (the drop it went with, index)
    std::size_t first_run = 0;
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        if (i == kerning.glyph_entries.size())
            first_run = out.kept.glyph_entries.size();
        const auto &p = pairs[i];
        const bool under_kept = p.cls >= 0 && drops.kept(static_cast<std::size_t>(p.cls), n);
        const std::int32_t fallback = under_kept ? drops.class_value(p) : 0;
        ZVkerningentry e = *p.entry;
        e.weight = e.frequency * std::abs(static_cast<std::int64_t>(e.value) - fallback);
        if (drops.written(i, n)) {
            out.kept.glyph_entries.push_back(e);
        } else if (!p.began_written && under_kept) {
            out.kept.class_given.push_back(*p.entry);
        } else {
            dropped.emplace_back(drops.lost_at(i), out.dropped.size());
            out.dropped.push_back(e);
        }
    }
    if (kerning.class_given.empty())
        first_run = out.kept.glyph_entries.size();
    std::inplace_merge(out.kept.glyph_entries.begin(),
                       out.kept.glyph_entries.begin() + static_cast<std::ptrdiff_t>(first_run),
                       out.kept.glyph_entries.end(),
                       [](const ZVkerningentry &a, const ZVkerningentry &b) {
                           return a.pair < b.pair;
                       });
    std::sort(dropped.begin(), dropped.end());
    std::vector<ZVkerningentry> in_order;
    in_order.reserve(dropped.size());
    for (const auto &[when, i] : dropped)
        in_order.push_back(out.dropped[i]);
    out.dropped = std::move(in_order);

    std::vector<std::pair<std::size_t, std::size_t>> dropped_classes;
    for (std::size_t k = 0; k < classes.size(); ++k) {
        const ZVclassentry &c = kerning.class_entries[k];
        if (!drops.kept(k, n)) {
            dropped_classes.emplace_back(classes[k].left_out, k);
            continue;
        }
        out.kept.class_entries.push_back(c);
        out.kept.untargeted_pairs += groups.right_sides[c.left_group].members.size() *
                                         groups.left_sides[c.right_group].members.size() -
                                     classes[k].pairs.size();
    }
    std::sort(dropped_classes.begin(), dropped_classes.end());
    for (const auto &[when, k] : dropped_classes)
        out.dropped_classes.push_back(kerning.class_entries[k]);
    return out;
}
