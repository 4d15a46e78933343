#include "engine/code_tables.h"

#include <algorithm>
#include <iterator>

namespace quadrix {

unsigned char decode_table[256];

void build_decode_table() {
    std::copy(std::begin(reverse_table.value), std::end(reverse_table.value), decode_table);
}

}  // namespace quadrix
