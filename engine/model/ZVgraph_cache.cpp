#include "engine/model/ZVgraph_cache.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace zvgraphcache {
namespace {

// The graphs are kept per mix, each mix's graphs by measurement stamp. An evaluation asks for
// the graphs of every model pair under one mix, and the autopairs for every record's under the
// master's mix: the table of that mix is found once and kept at hand by the thread, and its
// graphs then lie together, instead of each graph being sought by its five words among all.
// Two generations of tables: when the graphs added since the last turn fill half the capacity,
// the newer tables become the older and the older are forgotten; a table asked for in the older
// moves back.

using MixKey = std::array<std::uint64_t, 4>;

std::uint64_t word(double x) {
    std::uint64_t w;
    std::memcpy(&w, &x, sizeof w);
    return w;
}

// splitmix64's finalizer.
std::uint64_t mixed(std::uint64_t z) {
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

struct MixHash {
    std::size_t operator()(const MixKey &k) const {
        std::uint64_t h = 0;
        for (const std::uint64_t w : k)
            h = mixed(h ^ w);
        return static_cast<std::size_t>(h);
    }
};

// The graphs of one mix, by stamp; shards keep the threads of a loop apart.
class Table {
  public:
    bool find(std::uint64_t stamp, std::vector<float> &out) {
        Shard &s = shard(stamp);
        std::lock_guard<std::mutex> lock(s.m);
        const auto it = s.graphs.find(stamp);
        if (it == s.graphs.end())
            return false;
        out = it->second;
        return true;
    }
    // Bytes added (0 when another thread kept it first).
    std::size_t keep(std::uint64_t stamp, const std::vector<float> &breadths) {
        Shard &s = shard(stamp);
        std::lock_guard<std::mutex> lock(s.m);
        if (!s.graphs.emplace(stamp, breadths).second)
            return 0;
        const std::size_t b = bytes_of(breadths);
        bytes.fetch_add(b, std::memory_order_relaxed);
        return b;
    }
    static std::size_t bytes_of(const std::vector<float> &breadths) {
        return breadths.size() * sizeof(float) + 64;
    }
    std::atomic<std::size_t> bytes{0};

  private:
    static constexpr std::size_t kShards = 8;
    struct Shard {
        std::mutex m;
        std::unordered_map<std::uint64_t, std::vector<float>> graphs;
    };
    Shard &shard(std::uint64_t stamp) { return shards_[mixed(stamp) % kShards]; }
    std::array<Shard, kShards> shards_;
};

class Tables {
  public:
    // The table of a mix, made when there is none; its generation's turn number in turn.
    std::shared_ptr<Table> table(const MixKey &k, std::uint64_t &turn) {
        std::lock_guard<std::mutex> lock(m_);
        turn = turn_;
        if (const auto it = fresh_.find(k); it != fresh_.end())
            return it->second;
        std::shared_ptr<Table> &t = fresh_[k];
        if (const auto it = old_.find(k); it != old_.end()) {
            t = std::move(it->second);
            old_.erase(it);
            fresh_bytes_ += t->bytes.load(std::memory_order_relaxed);
        } else {
            t = std::make_shared<Table>();
        }
        return t;
    }
    void added(std::size_t bytes) {
        std::lock_guard<std::mutex> lock(m_);
        fresh_bytes_ += bytes;
        if (fresh_bytes_ > capacity_ / 2) {
            old_ = std::move(fresh_);
            fresh_ = Map();
            fresh_bytes_ = 0;
            ++turn_;
        }
    }
    std::uint64_t turn() const { return turn_.load(std::memory_order_acquire); }
    void clear() {
        std::lock_guard<std::mutex> lock(m_);
        fresh_.clear();
        old_.clear();
        fresh_bytes_ = 0;
        ++turn_;
    }
    void set_capacity(std::size_t bytes) {
        std::lock_guard<std::mutex> lock(m_);
        capacity_ = bytes;
    }

  private:
    using Map = std::unordered_map<MixKey, std::shared_ptr<Table>, MixHash>;
    std::mutex m_;
    Map fresh_, old_;
    std::size_t fresh_bytes_ = 0;
    std::size_t capacity_ = 256u << 20;
    std::atomic<std::uint64_t> turn_{0};
};

Tables &tables() {
    static Tables t;
    return t;
}

// The tables this thread used last, while their generation has not turned: a loop's items come
// from one or a few mixes.
struct AtHand {
    MixKey key{};
    std::shared_ptr<Table> table;
    std::uint64_t turn = 0;
};
constexpr std::size_t kAtHand = 4;

Table &table_for(const MixKey &k) {
    thread_local std::array<AtHand, kAtHand> at_hand;
    thread_local std::size_t next = 0;
    const std::uint64_t turn = tables().turn();
    for (AtHand &a : at_hand) {
        if (a.table && a.turn != turn)
            a.table.reset(); // let a forgotten table go
        else if (a.table && a.key == k)
            return *a.table;
    }
    AtHand &a = at_hand[next];
    next = (next + 1) % kAtHand;
    a.key = k;
    a.table = tables().table(k, a.turn);
    return *a.table;
}

Table &table_for(const ZVmix &mix) {
    return table_for(
        {word(mix.weights[0]), word(mix.weights[1]), word(mix.weights[2]), word(mix.weights[3])});
}

} // namespace

ZVgraph graph(const ZVsource &source, const ZVmix &mix) {
    if (source.stamp() == 0)
        return ZVgraph(source, mix);
    Table &t = table_for(mix);
    ZVgraph g;
    if (t.find(source.stamp(), g.breadths))
        return g;
    g = ZVgraph(source, mix);
    if (const std::size_t added = t.keep(source.stamp(), g.breadths))
        tables().added(added);
    return g;
}

bool find(const ZVsource &source, const ZVmix &mix, ZVgraph &out) {
    return source.stamp() != 0 && table_for(mix).find(source.stamp(), out.breadths);
}

void clear() { tables().clear(); }

void set_capacity(std::size_t bytes) { tables().set_capacity(bytes); }

} // namespace zvgraphcache
