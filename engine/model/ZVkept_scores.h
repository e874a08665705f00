// The model suggestions' scores kept from one selection to the next: dismissing a message
// leaves the fits and most suggested records as they were, and such a record need not be
// scored again.
#pragma once

#include "engine/geometry/ZVglyphs.h"
#include "engine/model/ZVautopair.h"
#include "engine/model/ZVmix.h"
#include "engine/model/ZVmodelpair.h"

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

struct ZValternative;

class ZVkept_scores {
  public:
    /// What scoring a record gave: its score before the weights of its kind, and the head it
    /// left (the value and bounds the fit gave it).
    struct Outcome {
        double score = 0;
        float value = 0, value_min = 0, value_max = 0;
    };
    /// A record's state as far as its scoring reads it: its head, groups, depth, priority and
    /// its measurements (by value and stamp). None when a measurement cannot be told apart
    /// from another (measured without a stamp), so that its score is never kept.
    using State = std::vector<std::uint8_t>;
    static std::optional<State> state_of(const ZVautopair &record);

    /// Starts a scoring round under these fits (the mix and model pairs, the companion set,
    /// the alternative fits, the glyphs' scale and search width): the kept scores stay only
    /// when the fits are the ones they were kept under, bit for bit.
    void begin(const ZVmix &mix, const std::vector<ZVmodelpair> &modelpairs,
               const std::vector<ZVmodelpair> &second,
               const std::vector<ZValternative> &alternatives,
               const PLXlibNamespaceForZV::ZVglyphs &glyphs);
    /// The outcome kept for the record in that state under the current fits.
    const Outcome *find(std::uint32_t record, const State &state) const;
    /// Keeps an outcome of a record scored from that state (the record's last few states).
    void keep(std::uint32_t record, State state, const Outcome &outcome);
    /// Forgets everything kept.
    void clear();
    /// Outcomes taken instead of a scoring, all told.
    std::size_t taken() const { return taken_; }
    void count_taken(std::size_t n) { taken_ += n; }

  private:
    struct Entry {
        State state;
        Outcome outcome;
    };
    std::vector<std::uint8_t> fits_;
    std::unordered_map<std::uint32_t, std::vector<Entry>> kept_;
    std::size_t taken_ = 0;
};
