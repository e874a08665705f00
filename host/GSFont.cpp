/*
 * Holds a font's masters and glyphs in owning vectors and keeps four lookup maps (by name, id,
 * Unicode hex and edit-view character) that point into the glyph vector. addGlyph fills these
 * maps, reindex rebuilds them and glyphRenamed patches the name map, and each map keeps the first
 * glyph in font order for a key. Edit-view characters tie glyphs to code points: a glyph without a
 * usable scalar sits at U+F0000 plus its index, and charStringFromDisplayString builds on this to
 * turn "/name" text into characters. Kerning lives in a dictionary made on demand, and its changes
 * and its removal reach observers of "kerning" through notify. Temporary objects are kept by key
 * and are told when they leave.
 */
#include "host/GSFont.h"

#include "host/GSUnicodeText.h"

namespace {

// Base of the characters given to glyphs that have no scalar value of their own. A glyph at font
// index i gets kUnencodedBase + i, so index 5 shows as U+F0005.
constexpr char32_t kUnencodedBase = 0xF0000;

// A value the edit view can show as itself: a Unicode scalar other than 0.
bool isScalar(std::uint32_t c) { return c != 0 && c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF); }

} // namespace

GSFont::GSFont() = default;

// The map is moved out before any callback runs, so a removedFromTempData that calls back into
// setTempData or tempDataObjectForKey sees an empty map rather than one being walked.
GSFont::~GSFont() {
    // The plug-in objects let go of the font before it goes.
    auto objects = std::move(tempObjects_);
    tempObjects_.clear();
    for (auto &[key, object] : objects)
        if (object)
            object->removedFromTempData(*this);
}

std::shared_ptr<GSTempObject> GSFont::tempDataObjectForKey(const std::string &key) const {
    auto it = tempObjects_.find(key);
    return it == tempObjects_.end() ? nullptr : it->second;
}

// The old object is taken out of the map before the new one goes in, and it is told only after
// that, so its callback sees the map in its final state.
void GSFont::setTempData(std::shared_ptr<GSTempObject> object, const std::string &key) {
    std::shared_ptr<GSTempObject> previous;
    auto it = tempObjects_.find(key);
    if (it != tempObjects_.end()) {
        previous = std::move(it->second);
        tempObjects_.erase(it);
    }
    if (object)
        tempObjects_.emplace(key, std::move(object));
    // Setting the same object again under the same key finds it back in the map, so it is not told
    // that it was removed.
    if (previous && previous != tempDataObjectForKey(key))
        previous->removedFromTempData(*this);
}

bool GSFont::compileTempFontError(std::string *error) const {
    // The message is written only when the code does not compile and a place for it was given; the
    // return value alone tells the result.
    if (!featuresCompile_ && error)
        *error = "the feature code does not compile";
    return featuresCompile_;
}

std::vector<GSFontMaster *> GSFont::fontMasters() const {
    std::vector<GSFontMaster *> out;
    out.reserve(masters_.size());
    for (const auto &m : masters_)
        out.push_back(m.get());
    return out;
}

GSFontMaster *GSFont::fontMasterForId(const std::string &id) const {
    for (const auto &m : masters_)
        if (m->id() == id)
            return m.get();
    return nullptr;
}

// The master gets a back pointer to this font before the font takes ownership of it.
GSFontMaster &GSFont::addFontMaster(std::unique_ptr<GSFontMaster> master) {
    master->font_ = this;
    masters_.push_back(std::move(master));
    return *masters_.back();
}

std::vector<GSGlyph *> GSFont::glyphs() const {
    std::vector<GSGlyph *> out;
    out.reserve(glyphs_.size());
    for (const auto &g : glyphs_)
        out.push_back(g.get());
    return out;
}

// fontIndex_ is the vector size before the append, which is the glyph's position. try_emplace
// keeps an existing entry, so with a repeated name, id or Unicode value the earlier glyph goes on
// answering the lookup.
GSGlyph &GSFont::addGlyph(std::unique_ptr<GSGlyph> glyph) {
    glyph->parent_ = this;
    glyph->fontIndex_ = glyphs_.size();
    GSGlyph &g = *glyphs_.emplace_back(std::move(glyph));
    byName_.try_emplace(g.name(), &g);
    byId_.try_emplace(g.id(), &g);
    for (const std::string &u : g.unicodes())
        byUnicode_.try_emplace(u, &g);
    // Only scalar values go into the character map; other glyphs are reached through
    // kUnencodedBase and their index.
    if (isScalar(g.unicodeChar()))
        byCharacter_.try_emplace(g.unicodeChar(), &g);
    return g;
}

// Rebuilds every lookup map from the glyph vector in font order, so the first-glyph-wins rule of
// addGlyph holds again after edits made behind the maps' back.
void GSFont::reindex() {
    byName_.clear();
    byId_.clear();
    byUnicode_.clear();
    byCharacter_.clear();
    for (const auto &g : glyphs_) {
        byName_.try_emplace(g->name(), g.get());
        byId_.try_emplace(g->id(), g.get());
        for (const std::string &u : g->unicodes())
            byUnicode_.try_emplace(u, g.get());
        if (isScalar(g->unicodeChar()))
            byCharacter_.try_emplace(g->unicodeChar(), g.get());
    }
}

std::size_t GSFont::indexOfGlyph(const GSGlyph *glyph) const {
    // The parent_ check makes a glyph of another font answer SIZE_MAX even if its fontIndex_
    // happens to fall inside this font's range.
    if (!glyph || glyph->parent_ != this)
        return static_cast<std::size_t>(-1);
    return glyph->fontIndex_;
}

char32_t GSFont::characterForGlyph(const GSGlyph *glyph) const {
    const std::size_t i = indexOfGlyph(glyph);
    if (i == static_cast<std::size_t>(-1))
        return 0;
    const std::uint32_t u = glyph->unicodeChar();
    // A glyph at index 3 whose unicodeChar is 0 or a surrogate answers U+F0003.
    return isScalar(u) ? u : kUnencodedBase + static_cast<char32_t>(i);
}

// The encoded map is tried first, so a glyph whose own value lies in the unencoded range wins over
// the glyph whose index that character carries.
GSGlyph *GSFont::glyphForCharacter(char32_t c) const {
    if (auto it = byCharacter_.find(c); it != byCharacter_.end())
        return it->second;
    // Characters below the base or past the last index belong to no glyph; the subtraction happens
    // only once c is known to be at least the base.
    if (c < kUnencodedBase || c - kUnencodedBase >= glyphs_.size())
        return nullptr;
    GSGlyph *g = glyphs_[c - kUnencodedBase].get();
    // A glyph that has a scalar value is shown by that value and never by its index, so its index
    // character answers nullptr.
    return isScalar(g->unicodeChar()) ? nullptr : g;
}

std::string GSFont::charStringFromDisplayString(const std::string &text) const {
    return charStringFromDisplayString(text, nullptr);
}

std::string GSFont::charStringFromDisplayString(
    const std::string &text, const std::function<std::string(const std::string &)> &unknownName) const {
    std::string out;
    out.reserve(text.size());
    // The text is copied byte by byte. Slash, blank and line break are ASCII and never occur
    // inside a multi-byte UTF-8 sequence, so names are cut cleanly and other characters pass
    // through unchanged.
    for (std::size_t i = 0; i < text.size();) {
        if (text[i] != '/') {
            out += text[i++];
            continue;
        }
        std::size_t end = i + 1;
        while (end < text.size() && text[end] != ' ' && text[end] != '/' && text[end] != '\n')
            ++end;
        const GSGlyph *g = end > i + 1 ? glyphForName(text.substr(i + 1, end - i - 1)) : nullptr;
        // A lone "/" (for example the first of "//") and an unknown name without a callback both
        // copy just the slash and go on, so the name's letters are then copied as plain text.
        if (!g && (!unknownName || end == i + 1)) {
            out += text[i++];
            continue;
        }
        if (g)
            appendUTF8(out, characterForGlyph(g));
        else
            out += unknownName(text.substr(i, end - i));
        // One blank after a name belongs to the name and is dropped: "/a b" gives a's character
        // followed by "b", while "/a/b" needs no blank.
        i = end < text.size() && text[end] == ' ' ? end + 1 : end;
    }
    return out;
}

// Each name answers the first glyph of that name in font order. Two glyphs share a name between
// the two renames of a swap (o to o.ss01, then o.ss01 to o), so both names are looked at again.
void GSFont::glyphRenamed(GSGlyph &glyph, const std::string &oldName) {
    // The old name is looked at only if it pointed at this glyph. Its entry then passes to the
    // next later glyph still carrying that name, because earlier glyphs would already have held
    // it.
    if (auto it = byName_.find(oldName); it != byName_.end() && it->second == &glyph) {
        byName_.erase(it);
        for (std::size_t i = glyph.fontIndex_ + 1; i < glyphs_.size(); ++i)
            if (glyphs_[i]->name() == oldName) {
                byName_.emplace(oldName, glyphs_[i].get());
                break;
            }
    }
    // operator[] inserts a null entry when the name is new. The glyph takes the name when it is
    // free or held by a later glyph. In the swap o(0) to o.ss01 then o.ss01(1) to o, glyph 0 takes
    // "o.ss01" from glyph 1 and glyph 1 then finds "o" free.
    GSGlyph *&named = byName_[glyph.name()];
    if (!named || named->fontIndex_ > glyph.fontIndex_)
        named = &glyph;
}

GSGlyph *GSFont::glyphForName(const std::string &name) const {
    auto it = byName_.find(name);
    return it == byName_.end() ? nullptr : it->second;
}

GSGlyph *GSFont::glyphForId(const std::string &id) const {
    auto it = byId_.find(id);
    return it == byId_.end() ? nullptr : it->second;
}

GSGlyph *GSFont::glyphForUnicode(const std::string &hex) const {
    auto it = byUnicode_.find(hex);
    return it == byUnicode_.end() ? nullptr : it->second;
}

std::vector<GSGlyph *>
GSFont::glyphsContainingComponentWithName(const std::string &name,
                                          const std::string &masterId) const {
    std::vector<GSGlyph *> out;
    // The result keeps font order. A glyph is listed once even if its layer holds several matching
    // components, and glyphs without a layer for the master are skipped.
    for (const auto &g : glyphs_) {
        const GSLayer *layer = g->layerWithId(masterId);
        if (!layer)
            continue;
        for (const GSComponent *c : layer->components())
            if (c->componentName() == name) {
                out.push_back(g.get());
                break;
            }
    }
    return out;
}

GSKerningDictionary &GSFont::ensureKerning() {
    if (!kerning_)
        kerning_ = std::make_unique<GSKerningDictionary>([this] { notify("kerning"); });
    return *kerning_;
}

void GSFont::removeKerningDictionary() {
    if (!kerning_)
        return;
    kerning_.reset();
    notify("kerning");
}

const GSMasterKerning *GSFont::masterKerning(const std::string &masterId, int direction) const {
    // Only direction 0 is stored, so any other direction finds no kerning.
    if (direction != 0 || !kerning_)
        return nullptr;
    return kerning_->objectForKey(masterId);
}

double GSFont::kerningForFontMasterIDLeftKey(const std::string &masterId,
                                             const std::string &leftKey,
                                             const std::string &rightKey, int direction) const {
    if (direction != 0 || !kerning_)
        return GSNoKerningValue;
    return kerning_->valueFor(masterId, leftKey, rightKey);
}

double GSFont::kerningForFontMasterIDFirstGlyph(const std::string &masterId, const GSGlyph *first,
                                                const GSGlyph *second, int direction) const {
    // The exact glyph-id pair wins. Otherwise GSGroupKerningValue is given both ids together with
    // the first glyph's right group and the second glyph's left group.
    if (!first || !second || direction != 0 || !kerning_)
        return GSNoKerningValue;
    const GSMasterKerning *master = kerning_->objectForKey(masterId);
    if (!master)
        return GSNoKerningValue;
    if (const GSKerningRow *row = master->objectForKey(first->id()))
        if (const double *v = row->objectForKey(second->id()))
            return *v;
    if (const double *v =
            GSGroupKerningValue(*master, first->id(), second->id(), first->rightKerningGroup(),
                                second->leftKerningGroup()))
        return *v;
    return GSNoKerningValue;
}

void GSFont::setKerningForFontMasterID(const std::string &masterId, const std::string &leftKey,
                                       const std::string &rightKey, double value, int direction) {
    // Values for other directions are dropped without making a dictionary.
    if (direction != 0)
        return;
    ensureKerning().setValue(masterId, leftKey, rightKey, value);
}

int GSFont::addObserver(const std::string &keyPath, std::function<void()> callback) {
    // Tokens count up from 1 and are not reused, so removing one token never affects a later
    // registration.
    const int token = nextObserver_++;
    observers_.emplace(token, std::make_pair(keyPath, std::move(callback)));
    return token;
}

void GSFont::removeObserver(int token) { observers_.erase(token); }

void GSFont::notify(const std::string &keyPath) {
    // Copy first: an observer may remove itself or others while being told.
    std::vector<std::function<void()>> targets;
    // Only callbacks registered for exactly this key path are called, in token order; an observer
    // added during the calls is not called this time.
    for (const auto &[token, entry] : observers_)
        if (entry.first == keyPath)
            targets.push_back(entry.second);
    for (const auto &f : targets)
        f();
}
