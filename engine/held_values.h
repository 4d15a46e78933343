// The values a SIMD decoder holds back while the text has characters
// outside the alphabet: the alphabet characters of each block, compressed
// (the mask of characters inside the alphabet picks which to keep), wait
// here as 6-bit values until whole steps of them can be packed to bytes.
//
// The type keeps the counters and checks the bounds; each kernel supplies
// its own SIMD steps, with its own block width:
//
//   compress  stores a block's kept values at to_compress() (it may write up
//             to `block` bytes there, whatever it keeps) and reports how
//             many with took();
//   pack      takes `block` values from take_step() (a step is ready at
//             `ready_at` pending values), or the last whole groups from
//             take_rest();
//   end_step  after each step of up to `step_blocks` blocks and the packs
//             they made ready: checks the bound and moves the rest back.
//
// Capacity: `capacity` bytes, and every compress store, every pack load and
// the move back stay inside them, as long as fewer than lag + block
// values are pending after every step. That holds when each step packs
// while a step is ready, up to the steps its blocks filled (`step_blocks`),
// since a step is ready at `lag` values and takes `block` of them.
//
// The store is a separate object, on the decoder's stack: the counters are
// then a small value of their own, which the compiler keeps in registers
// (a store through the byte pointer could otherwise be to the counters,
// which would go back to memory at every block).
#pragma once

#include <cassert>
#include <cstddef>
#include <cstring>

namespace quadrix {

// Values are packed only once held_lag of them are held: a load that spans
// several stores still in flight cannot take their data on the way and
// waits until they reach the cache, so the values packed were stored
// several blocks earlier. A kernel with wide blocks gives a lag of its
// own, so that its lag too is several of its blocks.
inline constexpr std::size_t held_lag = 128;
// A few kilobytes on the stack; moved back to the start when the end of
// the store comes near.
inline constexpr std::size_t held_capacity = 4096;

template <std::size_t block, std::size_t step_blocks, std::size_t lag = held_lag>
class HeldValues {
  public:
    static_assert(block % 4 == 0, "a packed step holds whole groups");
    static_assert(lag % block == 0, "the lag is whole steps");
    static_assert(step_blocks >= 1);

    // A step is ready at this many pending values.
    static constexpr std::size_t ready_at = lag;
    // The most values pending after a step, and before its packs.
    static constexpr std::size_t most_pending = lag + block - 1;
    static constexpr std::size_t most_taken = most_pending + step_blocks * block;
    // Where the count stands when the rest is moved back: a step after it
    // stores up to step_blocks * block bytes, and the move reads
    // most_pending + 1 from below the count (a fixed size, one copy).
    static constexpr std::size_t move_back_at =
        held_capacity - step_blocks * block - (most_pending + 1);
    static_assert(move_back_at >= 4 * (most_taken + block),
                  "the store holds several steps between moves");

    struct Store {
        alignas(64) unsigned char value[held_capacity];
    };

    explicit HeldValues(Store& store) : value_(store.value) {}

    std::size_t pending() const { return count_ - from_; }
    bool empty() const { return count_ == from_; }
    // Whether the pending values are whole groups.
    bool whole_groups() const { return pending() % 4 == 0; }

    // Where the next block's kept values go; a compress step may store up
    // to `block` bytes from here.
    unsigned char* to_compress() { return value_ + count_; }
    // The compress step kept `kept` values of its block.
    void took(std::size_t kept) {
        assert(kept <= block);
        count_ += kept;
        check_store();
    }

    // The next `block` values to pack; at least that many are pending.
    const unsigned char* take_step() {
        assert(pending() >= block);
        const unsigned char* const step = value_ + from_;
        from_ += block;
        check_store();
        return step;
    }

    // The last pending values, whole groups and fewer than a step: a pack
    // of `block` values from here gives them first (what follows them is
    // not theirs), and the store is empty again.
    const unsigned char* take_rest() {
        assert(whole_groups() && pending() < block);
        const unsigned char* const rest = value_ + from_;
        count_ = from_ = 0;
        return rest;
    }

    // After a step: the bound holds, and the pending values go back to the
    // start when the next step's stores could pass the end.
    void end_step() {
        assert(pending() <= most_pending);
        if (count_ >= move_back_at) {
            std::memcpy(value_, value_ + from_, most_pending + 1);
            count_ -= from_;
            from_ = 0;
        }
        check_store();
    }

  private:
    // Every store and load of the next operation stays inside the store.
    void check_store() const {
        assert(from_ <= count_);
        assert(count_ - from_ <= most_taken);
        assert(count_ + block <= held_capacity && from_ + most_pending + 1 <= held_capacity);
    }

    unsigned char* value_;
    std::size_t count_ = 0;  // values stored
    std::size_t from_ = 0;   // the first not yet packed
};

// The SIMD decoders' store (engine/decode_loop.h): a held step takes two
// blocks.
template <std::size_t block, std::size_t lag = held_lag>
using HeldBlocks = HeldValues<block, 2, lag>;

}  // namespace quadrix
