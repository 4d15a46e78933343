// The run-time copy of the reverse table, for the per-value reader.
#pragma once

#include "engine/format.h"

namespace quadrix {

// A character's 6-bit value, indexed by its code; not_in_alphabet elsewhere.
extern unsigned char decode_table[256];

// Fills decode_table from reverse_table.
void build_decode_table();

}  // namespace quadrix
