// The decode loop of every SIMD kernel (AVX-512, AVX2, SSSE3 and NEON),
// written once over each kernel's block width and vector primitives. A kernel passes a
// value of its own type `Kernel` with:
//
//   static constexpr std::size_t block
//                          characters in a block: 16, 32 or 64, whole groups
//   static constexpr std::size_t held_lag (optional)
//                          the values held before a pack, where the
//                          kernel's blocks are too wide for the shared
//                          held_lag (engine/held_values.h)
//   static constexpr std::array<std::size_t, n> line_starts
//                          where a full line's blocks start, in characters:
//                          0 first, each on a group, no gap between them,
//                          the last reaching the line's end (it may pass it)
//   using Vector           a block in a register
//   using Mask             an unsigned integer with a bit for each character
//                          of a block, the first lowest
//   Vector load(in)        `block` characters
//   Mask classify(codes, values)
//                          a bit set for each character inside the alphabet
//                          (every bit of a clean block, all_inside), no bit
//                          above the block's; and the 6-bit values of those
//                          characters in `values`
//   bool classify_line(in, Vector (&values)[n])
//                          a line's blocks, at line_starts: their values,
//                          and whether its line_length characters are all
//                          inside the alphabet
//   void store_packed(values, out)
//                          a block's values to its groups' bytes at `out`
//                          (3 for each 4 values); may write up to `block`
//                          bytes
//   void compress(values, keep, held)
//                          the values whose bit is set in `keep`, in order,
//                          to held.to_compress() (it may write up to `block`
//                          bytes there), then held.took(how many)
//   bool holds_26(codes)   a byte 26 among the block's characters
//   Mask line_feeds(codes) a bit for each line feed
//
// Only templates over `Kernel` live here, so each kernel's file compiles the
// loop with its own target: on x86 the file includes this header inside its
// target region (engine/x86_target_*.h), after everything this header
// includes, so that the loop is compiled for the kernel's instruction set
// and the primitives inline into it.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cassert>
#include <cstddef>
#include <limits>

#include "engine/format.h"
#include "engine/held_values.h"
#include "engine/kernel_portable.h"
#include "engine/kernel_registry.h"
#include "engine/line_step.h"

namespace quadrix::decode_loop {

// Every bit of a block: the mask of a clean one.
template <class Kernel>
inline constexpr typename Kernel::Mask all_inside =
    Kernel::block == std::numeric_limits<typename Kernel::Mask>::digits
        ? ~typename Kernel::Mask{0}
        : static_cast<typename Kernel::Mask>((typename Kernel::Mask{1} << Kernel::block) - 1);

// The kernel's held lag: its own where it gives one, else the shared one.
template <class Kernel>
constexpr std::size_t lag_of() {
    if constexpr (requires { Kernel::held_lag; }) {
        return Kernel::held_lag;
    } else {
        return held_lag;
    }
}

// What the loop works out from the kernel's block and line: how much a
// line step reads and writes, and how much input, groups and room the loop
// keeps ahead of itself so that no step needs to look at the ends.
template <class Kernel>
struct Room {
    static constexpr std::size_t block = Kernel::block;
    static constexpr std::size_t block_groups = block / 4;
    static constexpr std::size_t line_blocks = Kernel::line_starts.size();
    static constexpr std::size_t last_start = Kernel::line_starts[line_blocks - 1];
    using Held = HeldBlocks<block, lag_of<Kernel>()>;

    // A line step reads its blocks and a CR LF after the line, and writes
    // up to the last block's store.
    static constexpr std::size_t line_input =
        std::max(last_start + block, std::size_t{line_length} + 2);
    static constexpr std::size_t line_output = last_start / 4 * 3 + block;
    // The loop goes on while it can read a line step or a held step (two
    // blocks), take a held step's packs (two blocks) or what is held and a
    // line after it, and write either with the last store's spare bytes.
    // Between steps fewer than ready_at values are held (a step adds at
    // most two blocks, and its packs take two once a block more than
    // ready_at is pending: pack_ready_blocks), in whole groups where a line
    // ends the holding.
    static_assert(Held::ready_at % 4 == 0, "the lag is whole groups");
    static constexpr std::size_t most_held_groups = Held::ready_at / 4 - 1;
    static constexpr std::size_t input = std::max(line_input, 2 * block);
    static constexpr std::size_t groups =
        std::max(2 * block_groups, most_held_groups + groups_per_line);
    static constexpr std::size_t output =
        std::max(3 * 2 * block_groups + block, 3 * most_held_groups + line_output);

    static_assert(block % 4 == 0 && block <= std::numeric_limits<typename Kernel::Mask>::digits);
    static constexpr bool lines_have_no_gap() {
        std::size_t reached = 0;
        for (const std::size_t start : Kernel::line_starts) {
            if (start % 4 != 0 || start > reached) {
                return false;
            }
            reached = start + block;
        }
        return Kernel::line_starts[0] == 0 && reached >= line_length;
    }
    static_assert(lines_have_no_gap(), "the line's blocks start on groups and leave no gap");
};

// The bounds of the loop: it runs while pos <= last_pos and groups <=
// last_groups, which leave it Room's input, groups and output.
struct Bounds {
    std::size_t last_pos;
    std::size_t last_groups;
};

// Where the decoder stands: its own variables, handed to the steps and
// back.
template <class Held>
struct DecodeAt {
    std::size_t pos;     // the next byte to look at
    std::size_t groups;  // groups written
    Held held;           // the last alphabet characters before pos not yet written
};

// A line's blocks of values in registers.
template <class Kernel>
using LineValues = typename Kernel::Vector[Room<Kernel>::line_blocks];

// A line's line_bytes bytes, and the last store's spare ones.
template <class Kernel>
__attribute__((always_inline)) inline void store_line(const Kernel& kernel,
                                                      const LineValues<Kernel>& values,
                                                      unsigned char* out) {
    for (std::size_t i = 0; i < Room<Kernel>::line_blocks; ++i) {
        kernel.store_packed(values[i], out + Kernel::line_starts[i] / 4 * 3);
    }
}

// A line of line_length alphabet characters: decodes it and returns 1 + the
// length of its line end (none, LF or CR LF); 0 when not all of them are
// alphabet characters, and then nothing is written. Where the next line
// starts hangs on a well-predicted branch only, not on the characters'
// classes, so that line after line the loads need not wait for each other.
template <class Kernel>
std::size_t take_full_line(const Kernel& kernel, const unsigned char* in, unsigned char* out) {
    LineValues<Kernel> values;
    if (!kernel.classify_line(in, values)) {
        return 0;
    }
    store_line(kernel, values, out);
    return 1 + line_end_at(in + line_length);
}

// Nothing held: line after line in place, in a loop of its own. True where
// it stopped at the bounds, false at a line it could not take.
template <class Kernel, class Held>
__attribute__((always_inline)) inline bool take_lines_in_place(const Kernel& kernel,
                                                               const unsigned char* in,
                                                               unsigned char* out, Bounds last,
                                                               DecodeAt<Held>& at) {
    std::size_t line_end = 0;
    while (at.pos <= last.last_pos && at.groups <= last.last_groups &&
           (line_end = take_full_line(kernel, in + at.pos, out + 3 * at.groups)) > 0) {
        at.groups += groups_per_line;
        at.pos += line_length + line_end - 1;
    }
    return line_end > 0;
}

// ---- Characters outside the alphabet inside lines ---------------------
//
// Once a block holds characters outside the alphabet, the decoder holds
// the values of the others back (engine/held_values.h): the mask of
// characters inside the alphabet picks a byte shuffle for each 8 of them
// that compresses them (engine/compaction.h), and blocks of held values
// are packed to bytes from the store.

// Packs the blocks of held values that are ready, up to two (a step's two
// blocks make no more ready), and ends the step; returns the groups
// written at `out`. The pending values are counted once, for both packs: a
// block is ready at the lag's pending values, and two at a block more.
//
// A branch on how many are ready, not both packs made every time and
// counted only where ready: in whole runs of AVX2 and SSSE3 on every text
// the two kept within each other's spread, the branch as fast or a little
// faster on the noisiest texts, with fewer instructions (bench/NOTES.md,
// 2027-01-02, the pack policy). Whether a block is ready follows the count
// of held values, which grows by about the same each step even in random
// noise, so the branch is well predicted.
template <class Kernel, class Held>
__attribute__((always_inline)) inline std::size_t pack_ready_blocks(const Kernel& kernel,
                                                                    Held& held,
                                                                    unsigned char* out) {
    constexpr std::size_t block_groups = Kernel::block / 4;
    const std::size_t pending = held.pending();
    // A step adds at most two blocks to fewer than ready_at.
    assert(pending < Held::ready_at + 2 * Kernel::block);
    std::size_t groups = 0;
    if (pending >= Held::ready_at + Kernel::block) {
        kernel.store_packed(kernel.load(held.take_step()), out);
        kernel.store_packed(kernel.load(held.take_step()), out + 3 * block_groups);
        groups = 2 * block_groups;
    } else if (pending >= Held::ready_at) {
        kernel.store_packed(kernel.load(held.take_step()), out);
        groups = block_groups;
    }
    held.end_step();
    // What Room reserves for: fewer than ready_at held after every step.
    assert(held.pending() < Held::ready_at);
    return groups;
}

// Packs every held value, whole groups only, and returns the groups written
// at `out`; the last pack writes up to a block's bytes past its groups, for
// the caller to overwrite.
template <class Kernel, class Held>
std::size_t pack_all_held(const Kernel& kernel, Held& held, unsigned char* out) {
    std::size_t groups = 0;
    while (held.pending() >= Kernel::block) {
        kernel.store_packed(kernel.load(held.take_step()), out + 3 * groups);
        groups += Kernel::block / 4;
    }
    if (!held.empty()) {
        const std::size_t last = held.pending() / 4;
        kernel.store_packed(kernel.load(held.take_rest()), out + 3 * groups);
        groups += last;
    }
    return groups;
}

// Holding: two blocks a step, into the store, and the blocks they make
// ready packed, `steps` times, or until a block holds a 26 with stop_at_26
// (that step is not taken). Returns the steps not taken. A function of its
// own, so that its loop has the registers to itself.
template <class Kernel, class Held>
__attribute__((noinline)) std::size_t take_held_steps(const Kernel& kernel, const unsigned char* in,
                                                      unsigned char* out, bool stop_at_26,
                                                      std::size_t steps, DecodeAt<Held>& at) {
    constexpr std::size_t block = Kernel::block;
    std::size_t pos = at.pos;
    std::size_t groups = at.groups;
    Held held = at.held;
    do {
        const typename Kernel::Vector codes_0 = kernel.load(in + pos);
        const typename Kernel::Vector codes_1 = kernel.load(in + pos + block);
        typename Kernel::Vector values_0;
        typename Kernel::Vector values_1;
        const typename Kernel::Mask inside_0 = kernel.classify(codes_0, values_0);
        const typename Kernel::Mask inside_1 = kernel.classify(codes_1, values_1);
        if (stop_at_26 && (inside_0 & inside_1) != all_inside<Kernel> &&
            (kernel.holds_26(codes_0) || kernel.holds_26(codes_1))) {
            break;
        }
        kernel.compress(values_0, inside_0, held);
        kernel.compress(values_1, inside_1, held);
        pos += 2 * block;
        groups += pack_ready_blocks(kernel, held, out + 3 * groups);
    } while (--steps > 0);
    at = DecodeAt<Held>{pos, groups, held};
    return steps;
}

// A stretch of held steps up to the next look for a line feed, counted
// down from as many as surely fit (a step reads two blocks and packs no
// more than two). False where a 26 with stop_at_26 ended it.
template <class Kernel, class Held>
__attribute__((always_inline)) inline bool take_held_stretch(const Kernel& kernel,
                                                             const unsigned char* in,
                                                             unsigned char* out, bool stop_at_26,
                                                             Bounds last, const LineTries& tries,
                                                             DecodeAt<Held>& at) {
    constexpr std::size_t step = 2 * Kernel::block;
    const std::size_t steps =
        std::min({(tries.to_go(at.pos) + step - 1) / step, (last.last_pos - at.pos) / step + 1,
                  (last.last_groups - at.groups) / (step / 4) + 1});
    // A copy for the call, so that `at` itself stays in registers.
    DecodeAt<Held> stepped = at;
    const std::size_t left = take_held_steps(kernel, in, out, stop_at_26, steps, stepped);
    at = stepped;
    return left == 0;
}

// A clean line at `pos` (after a line feed) with whole groups held ends the
// holding: the held values packed, then the line in place, its stores over
// the last pack's spare bytes. False, and nothing changed, where the line
// holds characters outside the alphabet.
template <class Kernel, class Held>
__attribute__((always_inline)) inline bool end_holding_at_clean_line(const Kernel& kernel,
                                                                     const unsigned char* in,
                                                                     unsigned char* out,
                                                                     DecodeAt<Held>& at) {
    LineValues<Kernel> line;
    if (!kernel.classify_line(in + at.pos, line)) {
        return false;
    }
    at.groups += pack_all_held(kernel, at.held, out + 3 * at.groups);
    store_line(kernel, line, out + 3 * at.groups);
    at.groups += groups_per_line;
    at.pos += line_length;
    at.pos += line_end_at(in + at.pos);
    return true;
}

// One block at `pos`: in place when it is clean and nothing is held; else
// into the store, and, when the line step is due, only up to its first
// line feed (then `line_start`). False, and nothing taken, at a 26 with
// stop_at_26.
template <class Kernel, class Held>
__attribute__((always_inline)) inline bool take_block(const Kernel& kernel, const unsigned char* in,
                                                      unsigned char* out, bool stop_at_26,
                                                      const LineTries& tries, bool& line_start,
                                                      DecodeAt<Held>& at) {
    const typename Kernel::Vector codes = kernel.load(in + at.pos);
    typename Kernel::Vector values;
    typename Kernel::Mask keep = kernel.classify(codes, values);
    if (stop_at_26 && keep != all_inside<Kernel> && kernel.holds_26(codes)) {
        return false;
    }
    if (keep == all_inside<Kernel> && at.held.empty()) {
        kernel.store_packed(values, out + 3 * at.groups);
        at.groups += Kernel::block / 4;
        at.pos += Kernel::block;
        return true;
    }
    std::size_t taken = Kernel::block;
    line_start = false;
    if (tries.due(at.pos)) {
        if (const typename Kernel::Mask feeds = kernel.line_feeds(codes); feeds != 0) {
            taken = static_cast<std::size_t>(std::countr_zero(feeds)) + 1;
            // The bits up to the first line feed, that one included.
            keep &= feeds ^ (feeds - 1);
            line_start = true;
        }
    }
    kernel.compress(values, keep, at.held);
    at.pos += taken;
    at.groups += pack_ready_blocks(kernel, at.held, out + 3 * at.groups);
    return true;
}

// The decoder: a clean stretch with nothing held is decoded in place, line
// after line and then block after block; a block with characters outside
// the alphabet goes into the held store, and so does a clean block while
// values are held, in stretches of held steps between looks for a line
// feed; a line feed followed by a clean line, with whole groups held, ends
// the holding. 26 with stop_at_26, the ends of the spans and whatever is
// still held at the end are left to the portable kernel, from the end of
// the last group decoded.
template <class Kernel>
DecodeRun decode_run(const Kernel kernel, const unsigned char* in, std::size_t length,
                     std::size_t max_groups, bool stop_at_26, unsigned char* out,
                     std::size_t room) {
    using Loop = Room<Kernel>;
    using Held = typename Loop::Held;
    const std::size_t limit = std::min(room / 3, max_groups);
    const bool loop_fits = length >= Loop::input && limit >= Loop::groups && room >= Loop::output;
    const Bounds last = loop_fits
                            ? Bounds{length - Loop::input,
                                     std::min(limit - Loop::groups, (room - Loop::output) / 3)}
                            : Bounds{0, 0};
    typename Held::Store store;
    DecodeAt<Held> at{0, 0, Held(store)};
    // When to look for a line feed while holding, to try the line step.
    LineTries tries;
    bool line_start = false;  // pos is right after a line feed, looked for
    while (loop_fits && at.pos <= last.last_pos && at.groups <= last.last_groups) {
        if (at.held.empty()) {
            if (take_lines_in_place(kernel, in, out, last, at)) {
                continue;
            }
        } else if (line_start && at.held.whole_groups()) {
            line_start = false;
            if (end_holding_at_clean_line(kernel, in, out, at)) {
                tries.took_line();
                continue;
            }
            tries.failed(at.pos);
        }
        if (!at.held.empty() && !tries.due(at.pos)) {
            if (!take_held_stretch(kernel, in, out, stop_at_26, last, tries, at)) {
                break;
            }
            continue;
        }
        if (!take_block(kernel, in, out, stop_at_26, tries, line_start, at)) {
            break;
        }
    }
    const std::size_t consumed =
        at.groups > 0 ? end_of_last_group(in, at.pos, at.held.pending()) : 0;
    const DecodeRun tail =
        decode_run_portable(in + consumed, length - consumed, limit - at.groups, stop_at_26,
                            out + 3 * at.groups, room - 3 * at.groups);
    return DecodeRun{consumed + tail.consumed, at.groups + tail.groups};
}

}  // namespace quadrix::decode_loop
