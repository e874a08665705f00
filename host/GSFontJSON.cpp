// The reader: a SAX pass builds ordered property-list values (the generic JSON tree keeps key
// order and refuses duplicates), then a checked walk turns them into the model.
#include "host/GSFontJSON.h"
#include "platform/UTF8.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <unordered_map>
#include <unordered_set>

namespace {

// Limit for every number that reaches the model, kerning values included; number() checks it.
constexpr double kMaxModelNumber = 1e7;
// Depth limit checked by open before each new container is placed.
constexpr std::size_t kMaxDepth = 64;
// Highest number of glyphs readFont accepts, checked before any glyph is read.
constexpr std::size_t kMaxGlyphs = 65534;

// Carries one message out of the checked walk; readFontJSON catches it, and the first fault stops
// the read.
struct ReadError {
    std::string message;
};

// The path comes first so that each message names its place, as in "$.masters[0].id: repeated
// master id …".
[[noreturn]] void fail(const std::string &path, const std::string &what) {
    throw ReadError{path + ": " + what};
}

// Builds a PlistValue tree; keeps the JSON path of the current place for messages.
class TreeBuilder : public nlohmann::json_sax<nlohmann::json> {
  public:
    // The finished tree; valid only when sax_parse returned true.
    PlistValue root;
    // Holds only the first fault, because refuse and parse_error never overwrite it.
    std::string error;

    bool null() override { return add(PlistValue()); }
    bool boolean(bool v) override { return add(PlistValue(v)); }
    bool number_integer(number_integer_t v) override {
        return add(PlistValue(static_cast<std::int64_t>(v)));
    }
    // Values above INT64_MAX are refused instead of wrapping into negatives when stored as
    // std::int64_t.
    bool number_unsigned(number_unsigned_t v) override {
        if (v > static_cast<number_unsigned_t>(INT64_MAX))
            return refuse("integer out of range");
        return add(PlistValue(static_cast<std::int64_t>(v)));
    }
    // The library reports an integer too large for its integer types as a float, and its source
    // text then has no '.', 'e' or 'E'. Such a number, like 18446744073709551616, is refused as an
    // integer out of range.
    bool number_float(number_float_t v, const string_t &text) override {
        if (text.find_first_of(".eE") == string_t::npos)
            return refuse("integer out of range");
        // Text such as 1e400 overflows to infinity and is refused here.
        if (!std::isfinite(v))
            return refuse("number out of range");
        return add(PlistValue(static_cast<double>(v)));
    }
    bool string(string_t &v) override { return add(PlistValue(std::move(v))); }
    bool binary(binary_t &) override { return refuse("binary values are not JSON"); }
    bool start_object(std::size_t) override { return open(PlistValue::dictionary()); }
    // The key waits in the frame until its value arrives through place.
    bool key(string_t &k) override {
        Frame &f = stack_.back();
        f.key = std::move(k);
        f.hasKey = true;
        return true;
    }
    // Clearing hasKey makes path() stop at the object instead of naming its last key, so the
    // message reads "$.masters[0]: duplicate key \"id\"".
    bool end_object() override {
        if (const std::string *dup = stack_.back().dict->duplicateKey()) {
            stack_.back().hasKey = false;
            return refuse("duplicate key \"" + *dup + "\"");
        }
        return close();
    }
    bool start_array(std::size_t) override { return open(PlistValue::array()); }
    bool end_array() override { return close(); }
    bool parse_error(std::size_t position, const std::string &,
                     const nlohmann::detail::exception &ex) override {
        // Only the first error is kept; the parser may report after a refusal, and the earlier
        // message is the one that names the cause.
        if (error.empty()) {
            // The parser's words after its own place ("... column 9: syntax error while parsing
            // value - invalid string: ill-formed UTF-8 byte; last read: ..."): what was wrong.
            std::string what = ex.what();
            // The text after " - " is preferred and the last ": " is a fallback; the parser's own
            // line and column part is dropped, and the builder's path and byte offset are put in
            // front instead.
            const auto dash = what.find(" - "), colon = what.rfind(": ");
            error = path() + " (byte " + std::to_string(position) + "): invalid JSON: " +
                    (dash != std::string::npos    ? what.substr(dash + 3)
                     : colon != std::string::npos ? what.substr(colon + 2)
                                                  : what);
        }
        return false;
    }

  private:
    // Exactly one of array and dict is set, matching the container the frame fills; key and hasKey
    // are used only for dictionaries.
    struct Frame {
        PlistArray *array = nullptr;
        PlistDictionary *dict = nullptr;
        std::string key;
        bool hasKey = false;
    };
    // Innermost container last. Each frame points at a value held inside its parent's container,
    // and a parent gets nothing new while a child is open, so these pointers stay valid.
    std::vector<Frame> stack_;
    // Set once the root is placed, so a second top-level value can be told apart from the first.
    bool done_ = false;

    // For "$.glyphs[2].name" the outer array holds 3 entries, the last being the open object, so 3
    // - 1 gives 2. An innermost array of size 2 is about to take index 2, so no 1 is taken off.
    std::string path() const {
        // Every frame but the innermost already holds the container being filled; the innermost
        // is about to take the value at hand.
        std::string p = "$";
        for (std::size_t i = 0; i < stack_.size(); ++i) {
            const Frame &f = stack_[i];
            if (f.array)
                p += "[" + std::to_string(f.array->size() - (i + 1 < stack_.size() ? 1 : 0)) + "]";
            else if (f.hasKey)
                p += "." + f.key;
        }
        return p;
    }
    bool refuse(const std::string &what) {
        if (error.empty())
            error = path() + ": " + what;
        return false;
    }
    // Answers where the value now lives so that open can point a new frame at it; nullptr only for
    // a second top-level value.
    PlistValue *place(PlistValue v) {
        if (stack_.empty()) {
            if (done_) {
                refuse("more than one value");
                return nullptr;
            }
            done_ = true;
            root = std::move(v);
            return &root;
        }
        Frame &f = stack_.back();
        if (f.array) {
            f.array->push_back(std::move(v));
            return &f.array->back();
        }
        // Keys are checked for repeats when the object closes (cheaper than an index per object).
        f.dict->appendUnchecked(f.key, std::move(v));
        // The value just appended is the last entry, so count() - 1 finds it without a search by
        // key.
        return &f.dict->entryAtIndexMutable(f.dict->count() - 1).second;
    }
    bool add(PlistValue v) { return place(std::move(v)) != nullptr; }
    // The depth is checked before the container is placed, so a refused level never enters the
    // tree.
    bool open(PlistValue v) {
        if (stack_.size() >= kMaxDepth)
            return refuse("nested deeper than " + std::to_string(kMaxDepth) + " levels");
        PlistValue *at = place(std::move(v));
        if (!at)
            return false;
        // asArray and asDictionary of the placed container give the frame its one non-null
        // pointer.
        stack_.push_back(Frame{at->asArray(), at->asDictionary(), {}, false});
        return true;
    }
    bool close() {
        stack_.pop_back();
        return true;
    }
};

// Checked access to the generic tree, each step carrying its JSON path.
struct Node {
    // A reference into the builder's tree, so a Node is valid only while that tree lives.
    const PlistValue &v;
    std::string path;

    // Demands exactly these keys: missing keys are reported first, then unknown ones. The builder
    // has already refused duplicate keys, so when all wanted keys are present and the counts match
    // there can be no extra key and the scan is skipped.
    const PlistDictionary &object(std::initializer_list<const char *> keys) const {
        const PlistDictionary *d = v.asDictionary();
        if (!d)
            fail(path, "expected an object");
        for (const char *k : keys)
            if (!d->objectForKey(k))
                fail(path, std::string("missing key \"") + k + "\"");
        if (d->count() != keys.size())
            for (const auto &[k, unused] : *d) {
                bool known = false;
                for (const char *want : keys)
                    known = known || k == want;
                if (!known)
                    fail(path + "." + k, "unknown key");
            }
        return *d;
    }
    // A value that is not an object also reads as a missing key here; callers usually call
    // object() first, which reports the wrong type.
    Node operator[](const char *key) const {
        const PlistDictionary *d = v.asDictionary();
        const PlistValue *e = d ? d->objectForKey(key) : nullptr;
        if (!e)
            fail(path, std::string("missing key \"") + key + "\"");
        return {*e, path + "." + key};
    }
    const PlistArray &array() const {
        const PlistArray *a = v.asArray();
        if (!a)
            fail(path, "expected an array");
        return *a;
    }
    // Unchecked: callers call array() first and keep i below its size.
    Node at(std::size_t i) const {
        return {(*v.asArray())[i], path + "[" + std::to_string(i) + "]"};
    }
    const std::string &string() const {
        const std::string *s = v.asString();
        if (!s)
            fail(path, "expected a string");
        return *s;
    }
    const std::string &nonEmptyString() const {
        const std::string &s = string();
        if (s.empty())
            fail(path, "expected a non-empty string");
        return s;
    }
    // Only JSON null gives nullopt; an empty string stays an empty string.
    std::optional<std::string> nullableString() const {
        if (v.isNull())
            return std::nullopt;
        if (!v.asString())
            fail(path, "expected a string or null");
        return *v.asString();
    }
    bool boolean() const {
        const bool *b = v.asBool();
        if (!b)
            fail(path, "expected true or false");
        return *b;
    }
    // Both bounds are inclusive: integer(1, 1) accepts only 1.
    std::int64_t integer(std::int64_t lo, std::int64_t hi) const {
        const std::int64_t *i = v.asInteger();
        if (!i)
            fail(path, "expected an integer");
        if (*i < lo || *i > hi)
            fail(path, "integer " + std::to_string(*i) + " outside " + std::to_string(lo) + " to " +
                           std::to_string(hi));
        return *i;
    }
    // The negated comparison also catches NaN, which would pass a plain abs(d) > limit test.
    double number() const {
        double d = 0;
        if (!v.numberValue(d))
            fail(path, "expected a number");
        if (!(std::abs(d) <= kMaxModelNumber))
            fail(path, "number out of range (magnitude above 1e7)");
        return d;
    }
    // Each element gets its own path, such as "$.masters[0].axesValues[1]", for a fault.
    std::vector<double> numbers() const {
        std::vector<double> out;
        const PlistArray &a = array();
        for (std::size_t i = 0; i < a.size(); ++i)
            out.push_back(at(i).number());
        return out;
    }
    std::vector<std::string> strings() const {
        std::vector<std::string> out;
        const PlistArray &a = array();
        for (std::size_t i = 0; i < a.size(); ++i)
            out.push_back(at(i).string());
        return out;
    }
};

// Four to six upper-case hex digits at most U+10FFFF: "00C4" and "1F600" pass, "c4", "00c4" and
// "110000" fail. Six hex digits fit in unsigned long, so stoul cannot overflow.
bool isUnicodeHex(const std::string &s) {
    if (s.size() < 4 || s.size() > 6)
        return false;
    for (char c : s)
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F')))
            return false;
    return std::stoul(s, nullptr, 16) <= 0x10FFFF;
}

// The returned dictionary is built from the value's deepCopy, not taken from the parse tree
// itself.
PlistDictionary dictionaryOf(const Node &n) {
    const PlistDictionary *d = n.v.asDictionary();
    if (!d)
        fail(n.path, "expected an object");
    return *n.v.deepCopy().asDictionary();
}

std::vector<GSCustomParameter> readParameters(const Node &n) {
    std::vector<GSCustomParameter> out;
    for (std::size_t i = 0; i < n.array().size(); ++i) {
        const Node p = n.at(i);
        p.object({"name", "value", "active"});
        // The value is taken from the tree by deepCopy whatever its type; only name and active are
        // typed.
        GSCustomParameter param(p["name"].string(), p["value"].v.deepCopy());
        param.setActive(p["active"].boolean());
        out.push_back(std::move(param));
    }
    return out;
}

NSPoint readPoint(const Node &x, const Node &y) { return {x.number(), y.number()}; }

// The presence of "nodes" or "ref" picks the kind. Because object() then demands the exact key
// set, a value carrying both is refused as an unknown key.
std::unique_ptr<GSShape> readShape(const Node &n) {
    const PlistDictionary *d = n.v.asDictionary();
    if (d && d->objectForKey("nodes")) {
        n.object({"closed", "nodes"});
        std::vector<GSNode> nodes;
        const Node list = n["nodes"];
        nodes.reserve(list.array().size());
        for (std::size_t i = 0; i < list.array().size(); ++i) {
            const Node node = list.at(i);
            if (node.array().size() != 3)
                fail(node.path, "expected [x, y, type]");
            const std::string &t = node.at(2).string();
            // A type must be one character among the four node kinds; "CC" or "" fails here before
            // t[0] is read.
            if (t.size() != 1 ||
                (t[0] != GSOffcurve && t[0] != GSCurve && t[0] != GSQCurve && t[0] != GSLine))
                fail(node.at(2).path, "unknown node type \"" + t + "\" (expected A, C, $ or L)");
            nodes.emplace_back(readPoint(node.at(0), node.at(1)), t[0]);
        }
        return std::make_unique<GSPath>(std::move(nodes), n["closed"].boolean());
    }
    if (d && d->objectForKey("ref")) {
        n.object({"ref", "transform", "disableAlignment"});
        const std::vector<double> t = n["transform"].numbers();
        // The six numbers are passed in order as the fields of NSAffineTransformStruct.
        if (t.size() != 6)
            fail(n["transform"].path, "expected six numbers");
        auto c = std::make_unique<GSComponent>(
            n["ref"].nonEmptyString(), NSAffineTransformStruct{t[0], t[1], t[2], t[3], t[4], t[5]});
        c->setDisableAlignment(n["disableAlignment"].boolean());
        return c;
    }
    fail(n.path, "expected a path (with \"nodes\") or a component (with \"ref\")");
}

// Collected while glyphs are read and checked only after every glyph exists, since a component may
// name a glyph that comes later in the file.
struct ComponentUse {
    std::string ref;
    std::string path;
    std::size_t glyph;  // index of the glyph whose layer holds the component
    std::string master; // the layer's master: a component is drawn from that master's layer
    bool drawnFrom;     // whether the holding layer is one that components draw (a master layer)
};

void readGlyph(const Node &n, GSFont &font, std::unordered_set<std::string> &masterIds,
               std::vector<ComponentUse> &uses) {
    n.object({"id", "name", "unicodes", "category", "subCategory", "case", "script",
              "leftKerningGroup", "rightKerningGroup", "userData", "layers"});
    auto g = std::make_unique<GSGlyph>();
    g->setId(n["id"].nonEmptyString());
    g->setName(n["name"].nonEmptyString());
    // Checked against glyphs already added, so the first occurrence is kept and the second one is
    // the fault.
    if (font.glyphForId(g->id()))
        fail(n["id"].path, "repeated glyph id \"" + g->id() + "\"");
    if (font.glyphForName(g->name()))
        fail(n["name"].path, "repeated glyph name \"" + g->name() + "\"");
    std::vector<std::string> unicodes = n["unicodes"].strings();
    for (std::size_t i = 0; i < unicodes.size(); ++i)
        if (!isUnicodeHex(unicodes[i]))
            fail(n["unicodes"].at(i).path,
                 "expected upper-case hex of a code point, at least four digits");
    g->setUnicodes(std::move(unicodes));
    g->setCategory(n["category"].nullableString());
    g->setSubCategory(n["subCategory"].nullableString());
    // Only 0 to 4 is accepted for the case.
    g->setCase(static_cast<int>(n["case"].integer(0, 4)));
    g->setScript(n["script"].nullableString());
    g->setLeftKerningGroup(n["leftKerningGroup"].nullableString());
    g->setRightKerningGroup(n["rightKerningGroup"].nullableString());
    g->userData().all() = dictionaryOf(n["userData"]);

    const Node layers = n["layers"];
    // Backgrounds wait until all of the glyph's layers are read, because their master layer may
    // come later in the list.
    std::vector<std::pair<std::unique_ptr<GSLayer>, std::string>> backgrounds;
    std::set<std::string> layerIds;
    for (std::size_t i = 0; i < layers.array().size(); ++i) {
        const Node l = layers.at(i);
        l.object({"layerId", "associatedMasterId", "kind", "name", "width", "shapes", "anchors"});
        auto layer = std::make_unique<GSLayer>();
        layer->setLayerId(l["layerId"].nonEmptyString());
        layer->setAssociatedMasterId(l["associatedMasterId"].string());
        // Masters are read before glyphs, so masterIds already holds every master id.
        if (!masterIds.count(layer->associatedMasterId()))
            fail(l["associatedMasterId"].path, "names no master");
        const std::string &kind = l["kind"].string();
        if (kind == "master") {
            layer->setLayerKind(GSLayerKind::Master);
            if (layer->layerId() != layer->associatedMasterId())
                fail(l["layerId"].path, "a master layer's id must be its master's id");
        } else if (kind == "layer") {
            layer->setLayerKind(GSLayerKind::NonMaster);
        } else if (kind == "background") {
            layer->setLayerKind(GSLayerKind::Background);
        } else {
            fail(l["kind"].path, "expected \"master\", \"layer\" or \"background\"");
        }
        layer->setName(l["name"].string());
        layer->setWidth(l["width"].number());
        const Node shapes = l["shapes"];
        for (std::size_t s = 0; s < shapes.array().size(); ++s) {
            auto shape = readShape(shapes.at(s));
            // countOfGlyphs() before addGlyph is the index this glyph will get, so
            // checkComponentCycles can find it by that index.
            if (auto c = dynamic_cast<GSComponent *>(shape.get()))
                uses.push_back({c->componentName(), shapes.at(s).path, font.countOfGlyphs(),
                                layer->associatedMasterId(), kind == "master"});
            layer->addShape(std::move(shape));
        }
        const Node anchors = l["anchors"];
        for (std::size_t a = 0; a < anchors.array().size(); ++a) {
            const Node an = anchors.at(a);
            an.object({"name", "x", "y"});
            const std::string &name = an["name"].string();
            if (layer->anchorForName(name))
                fail(an["name"].path, "repeated anchor name \"" + name + "\"");
            layer->setAnchor(name, readPoint(an["x"], an["y"]));
        }
        // Backgrounds get their own id space, so a background whose id is its master's ("m1")
        // keeps the key "background:m1" and does not clash with the master layer "m1".
        const std::string key = (kind == "background" ? "background:" : "") + layer->layerId();
        if (!layerIds.insert(key).second)
            fail(l["layerId"].path, "repeated layer id \"" + layer->layerId() + "\"");
        if (kind == "background")
            backgrounds.emplace_back(std::move(layer), l.path);
        else
            g->addLayer(std::move(layer));
    }
    for (auto &[bg, path] : backgrounds) {
        // A background attaches by its associated master id, which is also the layer id of that
        // master's layer.
        GSLayer *owner = g->layerWithId(bg->associatedMasterId());
        if (!owner || !owner->isMasterLayer())
            fail(path, "a background needs its master's layer");
        GSLayer &target = owner->background();
        // The parsed layer is assigned into the owner's background object; bg itself is dropped
        // with the vector.
        target = *bg;
    }
    font.addGlyph(std::move(g));
}

void checkComponentCycles(const GSFont &font, const std::vector<const ComponentUse *> &uses);

// Refuses components naming no glyph and components that reach their own glyph again. A
// component is drawn from the referenced glyph's master layer of the same master, so cycles are
// looked for within each master and only through master layers: glyphs that use each other in
// different masters are fine, and so is a background or other layer that holds a component of
// its own glyph (it draws the glyph's master layer, which nothing leads back from).
void checkComponents(const GSFont &font, const std::vector<ComponentUse> &uses) {
    // Every reference is checked for a glyph before the cycle search, so that search meets only
    // existing names.
    for (const ComponentUse &u : uses) {
        if (!font.glyphForName(u.ref))
            fail(u.path + ".ref", "component names no glyph \"" + u.ref + "\"");
    }
    // std::map visits masters in sorted order, so the same file always reports the same cycle
    // first.
    std::map<std::string, std::vector<const ComponentUse *>> by_master;
    for (const ComponentUse &u : uses)
        if (u.drawnFrom)
            by_master[u.master].push_back(&u);
    for (const auto &[master, master_uses] : by_master)
        checkComponentCycles(font, master_uses);
}

// A glyph is a node and each component use is an edge to the glyph it names, within one master.
void checkComponentCycles(const GSFont &font, const std::vector<const ComponentUse *> &uses) {
    // Edges are keyed by the holding glyph's name, found from the glyph index stored in the use.
    std::unordered_map<std::string, std::vector<const ComponentUse *>> edges; // glyph → uses in it
    const auto glyphs = font.glyphs();
    for (const ComponentUse *u : uses)
        edges[glyphs[u->glyph]->name()].push_back(u);
    // White is unseen, Grey is on the current path and Black is fully explored; meeting Grey means
    // a cycle.
    enum Color { White, Grey, Black };
    std::unordered_map<std::string, Color> color;
    // Iterative depth-first search, so that a long chain of components cannot exhaust the stack.
    for (const GSGlyph *start : glyphs) {
        if (color[start->name()] != White)
            continue;
        struct Step {
            std::string glyph;
            std::size_t next = 0;
        };
        // Each Step remembers the next edge to try, which stands in for a recursive frame; trail
        // mirrors the stack's names for the message.
        std::vector<Step> stack{{start->name()}};
        std::vector<std::string> trail{start->name()};
        color[start->name()] = Grey;
        while (!stack.empty()) {
            // top and out are read before anything is pushed, so the push below cannot leave them
            // dangling; references into an unordered_map stay valid when later lookups insert.
            Step &top = stack.back();
            const auto &out = edges[top.glyph];
            if (top.next == out.size()) {
                color[top.glyph] = Black;
                stack.pop_back();
                trail.pop_back();
                continue;
            }
            const ComponentUse *use = out[top.next++];
            const Color c = color[use->ref];
            // With a using b and b using a, trail is [a, b] when the edge back to a is met, and
            // the message reads "component cycle a → b → a".
            if (c == Grey) {
                std::string cycle;
                bool on = false;
                for (const std::string &name : trail) {
                    on = on || name == use->ref;
                    if (on)
                        cycle += name + " → ";
                }
                fail(use->path, "component cycle " + cycle + use->ref);
            }
            // A Black glyph has no path back to the current one, so it is not entered again.
            if (c == White) {
                color[use->ref] = Grey;
                stack.push_back({use->ref});
                trail.push_back(use->ref);
            }
        }
    }
}

GSOTCoverage readCoverage(const Node &n) { return GSOTCoverage{n.strings()}; }

std::vector<GSOTCoverage> readCoverages(const Node &n) {
    std::vector<GSOTCoverage> out;
    for (std::size_t i = 0; i < n.array().size(); ++i)
        out.push_back(readCoverage(n.at(i)));
    return out;
}

// Indexes must lie below lookupCount; with no lookups the upper bound is -1 and any record fails.
std::vector<GSOTSubstLookupRecord> readRecords(const Node &n, std::size_t lookupCount) {
    std::vector<GSOTSubstLookupRecord> out;
    for (std::size_t i = 0; i < n.array().size(); ++i) {
        const Node r = n.at(i);
        r.object({"sequenceIndex", "lookupListIndex"});
        GSOTSubstLookupRecord rec;
        rec.sequenceIndex = static_cast<std::uint16_t>(r["sequenceIndex"].integer(0, 65535));
        rec.lookupListIndex = static_cast<std::uint16_t>(
            r["lookupListIndex"].integer(0, static_cast<std::int64_t>(lookupCount) - 1));
        out.push_back(rec);
    }
    return out;
}

// The dictionary a node holds; refuses any other value.
const PlistDictionary &objectAt(const Node &m) {
    // Separate from Node::object because these objects have free keys, such as glyph names.
    const PlistDictionary *d = m.v.asDictionary();
    if (!d)
        fail(m.path, "expected an object");
    return *d;
}

// The lookup type decides which fields a subtable must carry, and each shape is checked against
// its own exact key set.
GSOTSubtable readSubtable(const Node &n, int type, std::size_t lookupCount) {
    GSOTSubtable st;
    if (type == 1) {
        n.object({"mapping"});
        const Node m = n["mapping"];
        // Type 1 maps each key to one glyph name string.
        for (const auto &[k, value] : objectAt(m))
            st.mapping.setObject(Node{value, m.path + "." + k}.string(), k);
        return st;
    }
    // Types 2 and 3 share one shape, a key mapped to a list of names.
    if (type == 2 || type == 3) {
        n.object({"mapping"});
        const Node m = n["mapping"];
        for (const auto &[k, value] : objectAt(m))
            st.sequences.setObject(Node{value, m.path + "." + k}.strings(), k);
        return st;
    }
    if (type == 4) {
        n.object({"ligatures"});
        const Node m = n["ligatures"];
        // A ligature set is keyed by a name and holds objects giving the ligature glyph and a list
        // of component names.
        for (const auto &[k, value] : objectAt(m)) {
            const Node set{value, m.path + "." + k};
            std::vector<GSOTLigature> ligs;
            for (std::size_t i = 0; i < set.array().size(); ++i) {
                const Node lig = set.at(i);
                lig.object({"ligGlyphName", "components"});
                ligs.push_back({lig["ligGlyphName"].string(), lig["components"].strings()});
            }
            st.ligatures.setObject(std::move(ligs), k);
        }
        return st;
    }
    // Type 8 subtables carry nothing and must be an empty object.
    if (type == 8) {
        n.object({});
        return st;
    }
    // Context (5) and chaining context (6).
    const PlistDictionary *d = n.v.asDictionary();
    // Types 5 and 6 must say their format first; it picks the key set demanded below.
    if (!d || !d->objectForKey("format"))
        fail(n.path, "expected an object with \"format\"");
    st.format = static_cast<int>(n["format"].integer(1, 3));
    // Format 2 is accepted with only its format and no other data.
    if (st.format == 2) {
        n.object({"format"});
        return st;
    }
    if (type == 5 && st.format == 1) {
        n.object({"format", "coverage", "subRuleSets"});
        st.coverage = readCoverage(n["coverage"]);
        const Node sets = n["subRuleSets"];
        for (std::size_t i = 0; i < sets.array().size(); ++i) {
            GSOTSubRuleSet set;
            const Node rules = sets.at(i);
            for (std::size_t j = 0; j < rules.array().size(); ++j) {
                const Node r = rules.at(j);
                r.object({"input", "substLookupRecords"});
                set.subRules.push_back(
                    {r["input"].strings(), readRecords(r["substLookupRecords"], lookupCount)});
            }
            st.subRuleSets.push_back(std::move(set));
        }
    } else if (type == 5) {
        n.object({"format", "inputCoverages", "substLookupRecords"});
        st.coverages = readCoverages(n["inputCoverages"]);
        st.inputCoverages = st.coverages;
        st.substLookupRecords = readRecords(n["substLookupRecords"], lookupCount);
    } else if (st.format == 1) {
        n.object({"format", "coverage", "chainSubRuleSets"});
        st.coverage = readCoverage(n["coverage"]);
        const Node sets = n["chainSubRuleSets"];
        for (std::size_t i = 0; i < sets.array().size(); ++i) {
            GSOTChainSubRuleSet set;
            const Node rules = sets.at(i);
            for (std::size_t j = 0; j < rules.array().size(); ++j) {
                const Node r = rules.at(j);
                r.object({"backtracks", "input", "lookAheads", "substLookupRecords"});
                set.chainSubRules.push_back({r["backtracks"].strings(), r["input"].strings(),
                                             r["lookAheads"].strings(),
                                             readRecords(r["substLookupRecords"], lookupCount)});
            }
            st.chainSubRuleSets.push_back(std::move(set));
        }
    } else {
        n.object({"format", "backtrackCoverages", "inputCoverages", "lookAheadCoverages",
                  "substLookupRecords"});
        st.backtrackCoverages = readCoverages(n["backtrackCoverages"]);
        st.inputCoverages = readCoverages(n["inputCoverages"]);
        st.lookAheadCoverages = readCoverages(n["lookAheadCoverages"]);
        st.substLookupRecords = readRecords(n["substLookupRecords"], lookupCount);
    }
    return st;
}

// The lookup count is read before the features, since feature and record indexes are checked
// against it.
std::shared_ptr<GSOTGSUBTable> readGSUB(const Node &n) {
    n.object({"features", "lookups"});
    auto table = std::make_shared<GSOTGSUBTable>();
    const Node lookups = n["lookups"];
    const std::size_t count = lookups.array().size();
    // readRecords casts indexes to uint16, and this cap keeps count - 1 within that range.
    if (count > 65535)
        fail(lookups.path, "more than 65535 lookups");
    const Node features = n["features"];
    for (std::size_t i = 0; i < features.array().size(); ++i) {
        const Node f = features.at(i);
        f.object({"tag", "lookups"});
        GSOTFeatureRecord rec;
        rec.featureTag = f["tag"].string();
        const Node idx = f["lookups"];
        for (std::size_t j = 0; j < idx.array().size(); ++j)
            rec.feature.lookupListIndexes.addIndex(static_cast<std::size_t>(
                idx.at(j).integer(0, static_cast<std::int64_t>(count) - 1)));
        table->featureList.featureRecords.push_back(std::move(rec));
    }
    for (std::size_t i = 0; i < count; ++i) {
        const Node l = lookups.at(i);
        l.object({"type", "subtables"});
        GSOTLookup lookup;
        // Types 1 to 8 pass the range check, and type 7 is then refused, so a subtable never
        // arrives wrapped.
        lookup.lookupType = static_cast<int>(l["type"].integer(1, 8));
        if (lookup.lookupType == 7)
            fail(l["type"].path, "extension lookups (type 7) must be unwrapped");
        const Node subs = l["subtables"];
        for (std::size_t j = 0; j < subs.array().size(); ++j)
            lookup.subTables.push_back(readSubtable(subs.at(j), lookup.lookupType, count));
        table->lookupList.lookups.push_back(std::move(lookup));
    }
    return table;
}

// The read order is fixed: axes before masters (checkAxes), masters before glyphs (masterIds),
// glyphs before the component check, and masters before kerning.
std::unique_ptr<GSFont> readFont(const PlistValue &rootValue) {
    const Node root{rootValue, "$"};
    root.object({"format", "formatVersion", "familyName", "unitsPerEm", "featureCodeCompiles",
                 "axes", "userData", "customParameters", "masters", "glyphs", "kerning",
                 "instances", "gsub"});
    if (root["format"].string() != "zelvar-font")
        fail(root["format"].path, "expected \"zelvar-font\"");
    // Only formatVersion 1 is accepted; the value itself is not kept.
    root["formatVersion"].integer(1, 1);
    auto font = std::make_unique<GSFont>();
    font->setFamilyName(root["familyName"].string());
    // unitsPerEm must lie between 16 and 16384.
    font->setUnitsPerEm(static_cast<std::uint32_t>(root["unitsPerEm"].integer(16, 16384)));
    font->setFeatureCodeCompiles(root["featureCodeCompiles"].boolean());
    std::vector<GSAxis> axes;
    const Node axesNode = root["axes"];
    for (std::size_t i = 0; i < axesNode.array().size(); ++i) {
        const Node a = axesNode.at(i);
        a.object({"name", "tag"});
        axes.push_back({a["name"].string(), a["tag"].string()});
    }
    font->setAxes(axes);
    font->userData().all() = dictionaryOf(root["userData"]);
    font->customParameters() = readParameters(root["customParameters"]);

    // Holds the axes by reference, so masters and instances are checked against the axes read just
    // above.
    auto checkAxes = [&](const Node &n, const std::vector<double> &v) {
        if (v.size() != axes.size())
            fail(n.path, "expected one value per axis (" + std::to_string(axes.size()) + ")");
    };
    std::unordered_set<std::string> masterIds;
    const Node masters = root["masters"];
    for (std::size_t i = 0; i < masters.array().size(); ++i) {
        const Node m = masters.at(i);
        m.object({"id", "name", "xHeight", "capHeight", "ascender", "descender", "axesValues",
                  "customParameters", "userData"});
        auto master = std::make_unique<GSFontMaster>();
        master->setId(m["id"].nonEmptyString());
        if (!masterIds.insert(master->id()).second)
            fail(m["id"].path, "repeated master id \"" + master->id() + "\"");
        master->setName(m["name"].string());
        master->setXHeight(m["xHeight"].number());
        master->setCapHeight(m["capHeight"].number());
        master->setAscender(m["ascender"].number());
        master->setDescender(m["descender"].number());
        master->setAxesValues(m["axesValues"].numbers());
        checkAxes(m["axesValues"], master->axesValueList());
        master->customParameters() = readParameters(m["customParameters"]);
        master->userData().all() = dictionaryOf(m["userData"]);
        font->addFontMaster(std::move(master));
    }

    const Node glyphs = root["glyphs"];
    // Checked before any glyph is read.
    if (glyphs.array().size() > kMaxGlyphs)
        fail(glyphs.path, "more than " + std::to_string(kMaxGlyphs) + " glyphs");
    std::vector<ComponentUse> uses;
    for (std::size_t i = 0; i < glyphs.array().size(); ++i)
        readGlyph(glyphs.at(i), *font, masterIds, uses);
    checkComponents(*font, uses);

    const Node kerning = root["kerning"];
    // null means the font gets no kerning dictionary at all, while an empty object gives an empty
    // one.
    if (!kerning.v.isNull()) {
        const PlistDictionary *byMaster = kerning.v.asDictionary();
        if (!byMaster)
            fail(kerning.path, "expected an object or null");
        // Values go straight into silentStorage rather than one by one through
        // setKerningForFontMasterID.
        auto &store = font->ensureKerning().silentStorage();
        for (const auto &[masterId, masterValue] : *byMaster) {
            const Node m{masterValue, kerning.path + "." + masterId};
            if (!masterIds.count(masterId))
                fail(m.path, "kerning for a master id that names no master");
            const PlistDictionary *rows = m.v.asDictionary();
            if (!rows)
                fail(m.path, "expected an object");
            GSMasterKerning mk = GSMasterKerning::dictionaryWithCapacity(rows->count());
            // The bulk of a file: values are checked in place, and a path is made only for an
            // error.
            for (const auto &[left, rowValue] : *rows) {
                const PlistDictionary *values = rowValue.asDictionary();
                if (!values)
                    fail(m.path + "." + left, "expected an object");
                GSKerningRow row = GSKerningRow::dictionaryWithCapacity(values->count());
                for (const auto &[right, value] : *values) {
                    double v = 0;
                    // The fast check needs no path; only on a fault is a Node built, and its
                    // number() call repeats the check and throws with the full path.
                    if (!value.numberValue(v) || !(std::abs(v) <= kMaxModelNumber))
                        Node{value, m.path + "." + left + "." + right}
                            .number(); // reports the fault
                    row.setObject(v, right);
                }
                mk.setObject(std::move(row), left);
            }
            store.setObject(std::move(mk), masterId);
        }
    }

    const Node instances = root["instances"];
    for (std::size_t i = 0; i < instances.array().size(); ++i) {
        const Node n = instances.at(i);
        n.object({"name", "axesValues", "customParameters"});
        GSInstance inst;
        inst.setName(n["name"].string());
        inst.setAxesValues(n["axesValues"].numbers());
        checkAxes(n["axesValues"], inst.axesValueList());
        inst.customParameters() = readParameters(n["customParameters"]);
        // Each instance keeps a raw pointer to the font that owns it.
        inst.setFont(font.get());
        font->instances().push_back(std::move(inst));
    }

    const Node gsub = root["gsub"];
    // A null gsub leaves the compositor font without a GSUB table.
    if (!gsub.v.isNull())
        font->mutableCompositorFont().mutableSource().setTable("GSUB",
                                                               GSOTTableEntry{readGSUB(gsub)});
    return font;
}

} // namespace

// Every message of the reader passes here: what it echoes of the file (a name, a key, the text
// the JSON parser last read) may be anything, and is shown escaped where it is not UTF-8.
GSFontReadResult readFontJSON(std::string_view text) {
    GSFontReadResult result;
    TreeBuilder builder;
    // The builder ends the parse by returning false from any callback, so one parse or refusal
    // stops everything.
    const bool parsed = nlohmann::json::sax_parse(text.begin(), text.end(), &builder);
    if (!parsed) {
        // The fallback message covers a failed parse for which the builder recorded nothing.
        result.error = zv_utf8::escapeInvalid(builder.error.empty() ? "$: invalid JSON"
                                                                     : builder.error);
        return result;
    }
    // Only ReadError is turned into a message here; the first fault of the checked walk leaves
    // font empty.
    try {
        result.font = readFont(builder.root);
    } catch (const ReadError &e) {
        result.error = zv_utf8::escapeInvalid(e.message);
    }
    return result;
}

GSFontReadResult readFontJSONFile(const std::string &path) {
    // Binary mode keeps the bytes as they are, so byte offsets in messages match the file.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        GSFontReadResult r;
        r.error = zv_utf8::escapeInvalid(path) + ": cannot be opened";
        return r;
    }
    std::ostringstream text;
    text << in.rdbuf();
    GSFontReadResult r = readFontJSON(text.str());
    // On failure the file path goes in front, as in "font.json: $.glyphs[0].name: expected a
    // string".
    if (!r)
        r.error = zv_utf8::escapeInvalid(path) + ": " + r.error;
    return r;
}
