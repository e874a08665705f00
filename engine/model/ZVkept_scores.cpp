/*
 * Encodes what a record's scoring reads, and the fits it was scored under, into byte vectors, and
 * reuses a kept score only when those bytes match exactly. begin() encodes the current fits and
 * empties every kept outcome when the encoding differs from the last round's. state_of() encodes a
 * record, find() looks an outcome up by exact state bytes, and keep() stores one, holding at most
 * kStatesPerRecord states per record. begin() has to run before find() and keep() in each round,
 * or outcomes kept under older fits could be returned.
 */
#include "engine/model/ZVkept_scores.h"
#include "engine/model/ZVmodels.h"

#include <cstring>

using PLXlibNamespaceForZV::ZVglyphs;

namespace {

// The bytes of values, field by field (never a whole struct: its padding says nothing).
class Bytes {
  public:
    explicit Bytes(std::vector<std::uint8_t> &out) : out_(out) {}
    // Appends the raw bytes of v at the end of out_. The static_assert limits this to types memcpy
    // may copy, so vectors and other owning types must go through put_all.
    template <typename T> void put(const T &v) {
        static_assert(std::is_trivially_copyable_v<T>);
        const std::size_t at = out_.size();
        out_.resize(at + sizeof v);
        std::memcpy(out_.data() + at, &v, sizeof v);
    }
    // The length comes first, then the elements, so {1, 2} followed by {} encodes differently from
    // {1} followed by {2}.
    template <typename T> void put_all(const std::vector<T> &v) {
        put(v.size());
        for (const T &x : v)
            put(x);
    }
    // Only the fields listed here count: a ZVpair field that is not put never tells two states
    // apart.
    void put_head(const ZVpair &p) {
        put(p.indices.first);
        put(p.indices.second);
        put(p.value);
        put(p.value_min);
        put(p.value_max);
        put(p.frequency);
        put(p.properties.c);
        put(p.left_group);
        put(p.right_group);
        put(p.depth);
        put(p.priority);
    }
    void put_mix(const ZVmix &m) {
        put_all(m.values);
        put_all(m.singles);
        put_all(m.pair_values);
        put_all(m.pair_singles);
        put(m.compare_all);
        for (double w : m.weights)
            put(w);
    }
    void put_models(const std::vector<ZVmodelpair> &models) {
        put(models.size());
        for (const ZVmodelpair &m : models) {
            put_head(m);
            put_all(m.graph.breadths);
            put(m.graph.reserved);
            put(m.influencer_min);
            put(m.influencer_max);
            put(m.mismatch);
            put(m.mismatch_count);
            put(m.too_tight);
            put(m.too_loose);
        }
    }

  private:
    // Held by reference, not owned, so the vector must outlive the writer.
    std::vector<std::uint8_t> &out_;
};

// Outcomes kept per record: a record read again and again may go back and forth between a few
// states (its value rounded, then moved by the fit).
constexpr std::size_t kStatesPerRecord = 4;

} // namespace

// The header, then each source's value, stamp and dropped flag. A non-empty source with stamp 0
// gives nullopt, because two such measurements could encode to equal bytes while differing, and
// find() would then match a wrong outcome.
std::optional<ZVkept_scores::State> ZVkept_scores::state_of(const ZVautopair &record) {
    State state;
    Bytes b(state);
    b.put_head(record);
    b.put(record.sources.size());
    for (const ZVsource &s : record.sources) {
        if (s.stamp() == 0 && !s.empty())
            return std::nullopt;
        b.put(s.value);
        b.put(s.stamp());
        b.put(s.dropped());
    }
    return state;
}

void ZVkept_scores::begin(const ZVmix &mix, const std::vector<ZVmodelpair> &modelpairs,
                          const std::vector<ZVmodelpair> &second,
                          const std::vector<ZValternative> &alternatives, const ZVglyphs &glyphs) {
    std::vector<std::uint8_t> fits;
    Bytes b(fits);
    b.put(glyphs.scale);
    b.put(glyphs.max_width);
    b.put_mix(mix);
    b.put_models(modelpairs);
    b.put_models(second);
    b.put(alternatives.size());
    for (const ZValternative &alt : alternatives) {
        b.put_mix(alt.mix);
        b.put_models(alt.modelpairs);
    }
    // An equal encoding keeps kept_ across rounds. Any changed byte empties it, even 0.0 against
    // -0.0 in a weight.
    if (fits != fits_) {
        kept_.clear();
        fits_ = std::move(fits);
    }
}

// Compares exact bytes over at most four entries. Returns null for a record never kept or for a
// state not among its entries.
const ZVkept_scores::Outcome *ZVkept_scores::find(std::uint32_t record, const State &state) const {
    const auto it = kept_.find(record);
    if (it == kept_.end())
        return nullptr;
    for (const Entry &e : it->second)
        if (e.state == state)
            return &e.outcome;
    return nullptr;
}

void ZVkept_scores::keep(std::uint32_t record, State state, const Outcome &outcome) {
    std::vector<Entry> &entries = kept_[record];
    // At four entries the front one, the longest kept, is dropped before the new one is appended.
    // A state already present is not looked for, so a repeat takes a slot of its own.
    if (entries.size() == kStatesPerRecord)
        entries.erase(entries.begin());
    entries.push_back({std::move(state), outcome});
}

// Clearing fits_ as well makes the next begin() store its fits afresh rather than compare them
// with the old ones.
void ZVkept_scores::clear() {
    kept_.clear();
    fits_.clear();
}
