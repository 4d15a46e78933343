#include "engine/code_tables.h"

namespace quadrix {

unsigned char decode_table[256];

void build_decode_table() {
    for (unsigned char& entry : decode_table) {
        entry = not_in_alphabet;
    }
    for (unsigned char i = 0; i < 64; ++i) {
        decode_table[static_cast<unsigned char>(alphabet[i])] = i;
    }
}

}  // namespace quadrix
