// What the two 128-bit kernels (SSSE3 and NEON) share: a full line in
// blocks of 16 characters, the byte-shuffle tables that compress a block's
// alphabet characters, the store of values held back while the text has
// characters outside the alphabet, and the walk back to the end of the last
// group decoded. Plain data and scalar code: each kernel's vector steps are
// its own.
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "engine/format.h"

namespace quadrix::kernel_128 {

// ---- A line in 16-character blocks -------------------------------------
//
// A block is 16 characters, four groups, 12 bytes. A full line of 60 is
// four blocks: characters 0, 16 and 32, and the last one ending with the
// line, from character 44 (byte 33), which shares one group (characters 44
// to 47) with the third and writes it twice, the same both times.
inline constexpr std::size_t block = 16;
inline constexpr std::size_t block_groups = block / 4;
inline constexpr std::size_t block_bytes = 3 * block_groups;
inline constexpr std::size_t last_block_text = line_length - block;
inline constexpr std::size_t last_block_bytes = last_block_text / 4 * 3;
static_assert(last_block_text % 4 == 0 && last_block_text <= 3 * block,
              "the last block starts on a group and leaves no gap");
static_assert(last_block_text == 44 && last_block_bytes == 33);

// Encoding reads 16 bytes for a block's 12: the last block of a line is
// loaded from the line's end back, its groups 4 bytes into the load.
inline constexpr std::size_t last_load_bytes = line_bytes - 16;
inline constexpr std::size_t last_load_skip = last_block_bytes - last_load_bytes;
static_assert(last_load_skip == 4 && 2 * block_bytes + 16 <= line_bytes);

// A full line decodes in one step where its four loads and a CR LF after it
// can be read and the last block's 16-byte store fits (12 bytes and 4
// spare).
inline constexpr std::size_t line_step_input = line_length + 2;
inline constexpr std::size_t line_step_output = last_block_bytes + 16;

// The length of a line end at `in` (LF or CR LF), 0 for none; reads 2 bytes.
inline std::size_t line_end_at(const unsigned char* in) {
    return in[0] == '\n' ? 1 : in[0] == '\r' && in[1] == '\n' ? 2 : 0;
}

// ---- Compressing a block: the alphabet characters kept, in order --------
//
// For each 8-bit mask (bit set: keep the byte), the places of the kept
// bytes in order, for a byte shuffle: one table for the low 8 bytes of a
// block, one for the high 8. The two shuffled halves are stored one after
// the other, the second where the count of the first says (the method of
// Daniel Lemire, "How quickly can you remove spaces from a string?", 2017).
// The counts come from a table too, so that no bit-count instruction is
// needed.
struct Compaction {
    std::uint64_t low[256];
    std::uint64_t high[256];
    unsigned char kept[256];  // bits set in the mask
};

constexpr std::uint64_t kept_places(unsigned mask, unsigned first_place) {
    std::uint64_t shuffle = 0;
    unsigned kept = 0;
    for (unsigned place = 0; place < 8; ++place) {
        if ((mask >> place & 1u) != 0) {
            shuffle |= std::uint64_t{first_place + place} << (8 * kept++);
        }
    }
    return shuffle;
}

constexpr Compaction make_compaction() {
    Compaction table{};
    for (unsigned mask = 0; mask < 256; ++mask) {
        table.low[mask] = kept_places(mask, 0);
        table.high[mask] = kept_places(mask, 8);
        unsigned kept = 0;
        for (unsigned rest = mask; rest != 0; rest &= rest - 1) {
            ++kept;
        }
        table.kept[mask] = static_cast<unsigned char>(kept);
    }
    return table;
}

alignas(64) inline constexpr Compaction compaction = make_compaction();
static_assert(compaction.low[0xFF] == 0x0706050403020100ull);
static_assert(compaction.low[0xA5] == 0x07050200u);
static_assert(compaction.high[0x81] == 0x0F08u);
static_assert(compaction.kept[0xA5] == 4 && compaction.kept[0xFF] == 8 && compaction.kept[0] == 0);

// ---- Values held back -------------------------------------------------
//
// Once a block holds characters outside the alphabet, the values of the
// characters inside it are compressed into this store, and blocks of 16 of
// them are packed to bytes from it once `lag` more are held behind them: a
// load that spans several stores still in flight cannot take their data
// on the way and waits until they reach the cache.
//
// Bound: a compress step stores up to `block` bytes at the count; a step
// takes up to two blocks and packs while a block is ready, up to as many
// as it took, so fewer than lag + block values are pending after every
// step (end_step asserts it). The pending values go back to the start
// before a step's stores could pass the end.
class HeldValues {
  public:
    static constexpr std::size_t lag = 256;
    static constexpr std::size_t capacity = 4096;
    static constexpr std::size_t most_pending = lag + block - 1;
    static constexpr std::size_t move_back_at = capacity - 2 * block;
    static_assert(lag % block == 0 && move_back_at >= 4 * (most_pending + block));

    struct Store {
        alignas(64) unsigned char value[capacity];
    };

    explicit HeldValues(Store& store) : value_(store.value) {}

    std::size_t pending() const { return count_ - from_; }
    bool empty() const { return count_ == from_; }
    bool whole_groups() const { return pending() % 4 == 0; }

    // Where a compress step stores its block's kept values (up to `block`
    // bytes), and how many it kept.
    unsigned char* to_compress() { return value_ + count_; }
    void took(std::size_t kept) {
        assert(kept <= block);
        count_ += kept;
        check_store();
    }

    // A block of `block` values is ready to pack when `lag` more are behind it.
    bool step_ready() const { return pending() >= lag + block; }
    const unsigned char* take_step() {
        assert(pending() >= block);
        const unsigned char* const step = value_ + from_;
        from_ += block;
        return step;
    }

    // The next block of values to pack, taken only when `ready`
    // (step_ready()). A pack from here is always in the store: when not
    // ready it reads values not yet complete, and its bytes, stored where
    // the next pack goes, are overwritten by that one. Packing every step
    // leaves no branch on how many characters the blocks kept.
    const unsigned char* take_step_when(bool ready) {
        const unsigned char* const step = value_ + from_;
        from_ += ready ? block : 0;
        return step;
    }

    // The last pending values, whole groups and fewer than a block: a pack
    // of `block` values from here gives them first (the rest is not
    // theirs), and the store is empty again.
    const unsigned char* take_rest() {
        assert(whole_groups() && pending() < block);
        const unsigned char* const rest = value_ + from_;
        count_ = from_ = 0;
        return rest;
    }

    void end_step() {
        assert(pending() <= most_pending);
        if (count_ >= move_back_at) {
            std::memmove(value_, value_ + from_, pending());
            count_ -= from_;
            from_ = 0;
        }
        check_store();
    }

  private:
    // Every store and load of the next step stays inside the store.
    void check_store() const {
        assert(from_ <= count_);
        assert(count_ + block <= capacity && from_ + block <= capacity);
    }

    unsigned char* value_;
    std::size_t count_ = 0;  // values stored
    std::size_t from_ = 0;   // the first not yet packed
};

// While values are held, blocks are looked at for a line feed now and then;
// at one with whole groups held, a clean line after it ends the holding.
// The gap between looks (in blocks) starts short, for text that is clean
// again after a noisy line or two, and doubles at each look that finds the
// line noisy, for text that is noisy throughout.
inline constexpr int first_line_look_gap = 8;
inline constexpr int longest_line_look_gap = 256;

// Where the last group before `pos` ends, with `held` alphabet characters
// after it before `pos`: right after its fourth character.
inline std::size_t end_of_last_group(const unsigned char* in, std::size_t pos, std::size_t held) {
    for (; held > 0; --pos) {
        if (in_alphabet(in[pos - 1])) {
            --held;
        }
    }
    while (!in_alphabet(in[pos - 1])) {
        --pos;
    }
    return pos;
}

}  // namespace quadrix::kernel_128
