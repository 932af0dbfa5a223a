// The n-th entry walk, called index after index. Scripts that go through a package one index at a time call
// QX_addn_ (or QX_deln_, QX_extractn_) with the indices in order: each call moves to its entry from the last
// call's entry instead of stepping from the first, while the package's directory is the same.
//
// Loading also decodes ahead: each such QX_addn_ call would decode its one entry alone while the other
// processors idle. Once two calls in a row name consecutive entries of the same package, a call also reads
// the entries that follow and hands them to worker threads, so that the next calls find their entries
// decoded. The entries decoded ahead are used only by the very next calls, for the same package file in the
// same state (one that had not changed for a few seconds when it was read), password and directory records;
// anything else drops them and decodes as before.
#pragma once

#include "a6_engine.h"
#include "entries.h"

#include <cstdint>

namespace qxpack {

// Runs the n-th entry walk for the entry with that index (below count) in the walk's mode.
std::int64_t walkIndexed(Walk& walk, std::uint64_t index, std::uint64_t count);

// Frees the entries decoded ahead. Every call other than QX_addn_ does so.
void dropEntriesAhead();

// Forgets everything of the walks so far, at unload.
void forgetIndexedWalks();

}  // namespace qxpack
