// The kerning size limit: a master's written kerning measured as the GPOS table it compiles to,
// and the lightest entries dropped until it fits.
#pragma once

#include "plugin/ZVfinalkerning.h"
#include "plugin/ZVgpossize.h"
#include "plugin/ZVkerninggroups.h"

#include <cstddef>
#include <vector>

/// What the size limit leaves of one master's kerning.
struct ZVkerningfit {
    ZVwrittenkerning kept; ///< what to write
    /// The pairs with a value of their own that do not come out as it: each with the value it
    /// should have and weighing counted frequency × |the change|.
    std::vector<ZVkerningentry> dropped;
    std::vector<ZVclassentry> dropped_classes; ///< class pairs left out
    ZVgpossize size;                           ///< the size of what is kept
    bool over_limit = false; ///< without every entry that may go the size still exceeds the limit
};

/// The GPOS size of a master's written kerning (groups as classes, the font's glyph order).
ZVgpossize kerning_size(const ZVwrittenkerning &kerning, const ZVkerninggroups &groups,
                        const ZVglyphorder &order);

/// The size limit in bytes from the finalize window's field in kB; 0 (no limit) when the field
/// is not a positive number.
std::size_t kerning_size_limit(double kilobytes);

/// Fits a master's kerning into `limit` bytes (0: no limit) by dropping its glyph entries and
/// class pairs in one order, the least important per byte of room first: a glyph entry weighs its
/// counted frequency × |the change its removal makes| (to its class pair's value, or to 0), a
/// class pair |its value| × the counted frequencies of the pairs it gives (class_given). What is
/// never dropped stays. The pairs a class pair gives go with it (what is never dropped among
/// them is written as glyph entries); its exceptions stay, weighing their whole value from then
/// on. A class value never reaches a pair with a
/// value of its own further than `tolerance` from it: such an exception goes only with its class
/// pair. A class pair whose row and column other class pairs still use takes no room and stays.
/// Ties: the lower counted frequency, glyph entries before class pairs, then glyph or group
/// indices. The drops stop at the shortest prefix of the order (found by halving) that brings
/// the size to the limit; when even every entry that may go cannot, all go and `over_limit` is
/// set.
ZVkerningfit fit_kerning_size(ZVwrittenkerning kerning, const ZVkerninggroups &groups,
                              const ZVglyphorder &order, std::size_t limit, double tolerance);
