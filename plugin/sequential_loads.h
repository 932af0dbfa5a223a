// Loading a package entry by entry. Scripts that load a whole package one index at a time call QX_addn_ with
// the indices in order; each such call would decode its one entry alone while the other processors idle. Once
// two calls in a row name consecutive entries of the same package, a call also reads the entries that follow
// and decodes them on every processor before it returns, so that the next calls find their entries decoded.
// The entries decoded ahead are used only by the very next calls, for the same package file in the same
// state (one that had not changed for a few seconds when it was read), password and directory records;
// anything else drops them and decodes as before.
#pragma once

#include "a6_engine.h"
#include "entries.h"

#include <cstdint>

namespace qxpack {

// Loads the entry with that index (below count) of the walk's package, like the walk of one entry, and
// decodes the following entries ahead when the calls go through the package in order.
std::int64_t loadNth(Walk& walk, std::uint64_t index, std::uint64_t count);

// Frees the entries decoded ahead. Every call other than QX_addn_ does so, as does unloading the plug-in.
void dropEntriesAhead();

}  // namespace qxpack
