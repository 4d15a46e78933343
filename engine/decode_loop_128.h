// The decode loop of the 128-bit kernels (SSSE3 and NEON), written once
// over each kernel's vector primitives. A kernel passes a value of its own
// type `Kernel` with:
//
//   using Vector                    16 bytes in a register
//   Vector load(in)                 16 characters
//   unsigned classify(codes, values)
//                                   the block's 6-bit values, and a bit for
//                                   each character inside the alphabet (the
//                                   mask of characters outside it, inverted;
//                                   all_16 for a clean block)
//   bool classify_line(in, values)  a line's four blocks (at 0, 16, 32 and
//                                   last_block_text): their values, and
//                                   whether all are in the alphabet
//   void store_packed(values, out)  16 values to 12 bytes, and 4 spare
//   void compress(values, keep, held)
//                                   the values whose bit is set in `keep`,
//                                   in order, into the held store
//   bool holds_26(codes)            a byte 26 among the 16
//   unsigned line_feeds(codes)      a bit for each line feed
//
// Only templates over `Kernel` live here, so each kernel's file compiles the
// loop with its own target: on x86 the file includes this header inside its
// SSSE3 region (after everything this header includes), so that the loop
// is compiled for SSSE3 and the primitives inline into it.
#pragma once

#include <algorithm>
#include <cstddef>

#include "engine/format.h"
#include "engine/held_values.h"
#include "engine/kernel_128.h"
#include "engine/kernel_portable.h"
#include "engine/kernel_registry.h"
#include "engine/line_step.h"

namespace quadrix::kernel_128 {

inline constexpr unsigned all_16 = 0xFFFFu;

// A line's line_bytes bytes, and 4 spare.
template <class Kernel>
__attribute__((always_inline)) inline void store_line(const Kernel& kernel,
                                                      const typename Kernel::Vector (&values)[4],
                                                      unsigned char* out) {
    kernel.store_packed(values[0], out);
    kernel.store_packed(values[1], out + block_bytes);
    kernel.store_packed(values[2], out + 2 * block_bytes);
    kernel.store_packed(values[3], out + last_block_bytes);
}

// A line of line_length alphabet characters: decodes it and returns 1 + the
// length of its line end (none, LF or CR LF); 0 when not all of them are
// alphabet characters, and then nothing is written. Where the next line
// starts hangs on a well-predicted branch only, not on the characters'
// classes, so that line after line the loads need not wait for each other.
template <class Kernel>
__attribute__((always_inline)) inline std::size_t take_full_line(const Kernel& kernel,
                                                                 const unsigned char* in,
                                                                 unsigned char* out) {
    typename Kernel::Vector values[4];
    if (!kernel.classify_line(in, values)) {
        return 0;
    }
    store_line(kernel, values, out);
    return 1 + line_end_at(in + line_length);
}

// ---- Characters outside the alphabet inside lines ---------------------
//
// Once a block holds characters outside the alphabet, the decoder holds
// the values of the others back (engine/held_values.h): the mask of
// characters inside the alphabet picks a byte shuffle for each 8 of them
// that compresses them (kernel_128.h), and blocks of 16 held values are
// packed to bytes from the store.

// Packs the blocks of held values that are ready, up to two (a step's two
// blocks make no more ready), and ends the step; returns the groups
// written at `out`. Both packs are made whether a block is ready or not,
// and count only where one was, so that no branch hangs on how many
// characters the blocks kept (on random noise it would mispredict often):
// a pack that is not ready reads the store past the pending values and
// writes where the next pack goes, inside the room the decoder keeps.
template <class Kernel>
std::size_t pack_ready_blocks(const Kernel& kernel, Held& held, unsigned char* out) {
    std::size_t groups = 0;
    for (int pack = 0; pack < 2; ++pack) {
        const bool ready = held.step_ready();
        // The first pending value: pending() before where the next block goes.
        const unsigned char* const next = held.to_compress() - held.pending();
        kernel.store_packed(kernel.load(next), out + 3 * groups);
        if (ready) {
            held.take_step();
        }
        groups += ready ? block_groups : 0;
    }
    held.end_step();
    return groups;
}

// Packs every held value, whole groups only, and returns the groups written
// at `out`; the last pack writes up to 16 bytes past its groups, for the
// caller to overwrite.
template <class Kernel>
std::size_t pack_all_held(const Kernel& kernel, Held& held, unsigned char* out) {
    std::size_t groups = 0;
    while (held.pending() >= block) {
        kernel.store_packed(kernel.load(held.take_step()), out + 3 * groups);
        groups += block_groups;
    }
    if (!held.empty()) {
        const std::size_t last = held.pending() / 4;
        kernel.store_packed(kernel.load(held.take_rest()), out + 3 * groups);
        groups += last;
    }
    return groups;
}

// Where the decoder stands: its own variables, handed to the held steps
// and back.
struct DecodeAt {
    std::size_t pos;     // the next byte to look at
    std::size_t groups;  // groups written
    Held held;           // the last alphabet characters before pos not yet written
};

// Holding: two blocks a step, into the store, and the blocks they make
// ready packed, `steps` times, or until a block holds a 26 with stop_at_26
// (that step is not taken). Returns the steps not taken.
template <class Kernel>
std::size_t take_held_steps(const Kernel& kernel, const unsigned char* in, unsigned char* out,
                            bool stop_at_26, std::size_t steps, DecodeAt& at) {
    std::size_t pos = at.pos;
    std::size_t groups = at.groups;
    Held held = at.held;
    do {
        const typename Kernel::Vector codes_0 = kernel.load(in + pos);
        const typename Kernel::Vector codes_1 = kernel.load(in + pos + block);
        typename Kernel::Vector values_0;
        typename Kernel::Vector values_1;
        const unsigned inside_0 = kernel.classify(codes_0, values_0);
        const unsigned inside_1 = kernel.classify(codes_1, values_1);
        if (stop_at_26 && (inside_0 & inside_1) != all_16 &&
            (kernel.holds_26(codes_0) || kernel.holds_26(codes_1))) {
            break;
        }
        kernel.compress(values_0, inside_0, held);
        kernel.compress(values_1, inside_1, held);
        pos += 2 * block;
        groups += pack_ready_blocks(kernel, held, out + 3 * groups);
    } while (--steps > 0);
    at = DecodeAt{pos, groups, held};
    return steps;
}

// A clean line at `pos` (after a line feed) with whole groups held ends the
// holding: the held values packed, then the line in place, its stores over
// the last pack's spare bytes. False, and nothing changed, where the line
// holds characters outside the alphabet.
template <class Kernel>
bool end_holding_at_clean_line(const Kernel& kernel, const unsigned char* in, unsigned char* out,
                               std::size_t& pos, std::size_t& groups, Held& held) {
    typename Kernel::Vector line[4];
    if (!kernel.classify_line(in + pos, line)) {
        return false;
    }
    groups += pack_all_held(kernel, held, out + 3 * groups);
    store_line(kernel, line, out + 3 * groups);
    groups += groups_per_line;
    pos += line_length;
    pos += line_end_at(in + pos);
    return true;
}

// The decoder, in the AVX2 decoder's steps: a clean stretch with nothing
// held is decoded in place, line after line and then block after block; a
// block with characters outside the alphabet goes into the held store, and
// so does a clean block while values are held, in stretches of held steps
// between looks for a line feed; a line feed followed by a clean line, with
// whole groups held, ends the holding. 26 with stop_at_26, the ends of the
// spans and whatever is still held at the end are left to the portable
// kernel, from the end of the last group decoded.
template <class Kernel>
DecodeRun decode_run(const Kernel kernel, const unsigned char* in, std::size_t length,
                     std::size_t max_groups, bool stop_at_26, unsigned char* out,
                     std::size_t room) {
    // Enough input for a line and its line end (a held step reads less),
    // and output for a held step, or for what is held and a line after it.
    constexpr std::size_t loop_input = line_step_input;
    constexpr std::size_t loop_groups = (Held::most_pending + 1) / 4 + groups_per_line;
    constexpr std::size_t loop_output = 3 * loop_groups + block;
    static_assert(loop_input >= 2 * block && loop_groups * 4 >= Held::most_pending + 2 * block &&
                      loop_output >= 3 * ((Held::most_pending + 1) / 4) + line_step_output,
                  "the room asked for holds a held step, or what is held and a line after it");
    const std::size_t limit = std::min(room / 3, max_groups);
    // The loop runs while pos <= last_pos and groups <= last_groups, which
    // leave loop_input bytes to read, loop_groups to take and loop_output
    // bytes of room.
    const bool loop_fits = length >= loop_input && limit >= loop_groups && room >= loop_output;
    const std::size_t last_pos = loop_fits ? length - loop_input : 0;
    const std::size_t last_groups =
        loop_fits ? std::min(limit - loop_groups, (room - loop_output) / 3) : 0;
    std::size_t pos = 0;     // the next byte to look at
    std::size_t groups = 0;  // groups written
    // The last alphabet characters before pos not yet written.
    Held::Store store;
    Held held(store);
    // When to look for a line feed while holding, to try the line step.
    LineTries tries;
    bool line_start = false;  // pos is right after a line feed, looked for
    while (loop_fits && pos <= last_pos && groups <= last_groups) {
        if (held.empty()) {
            // Nothing held: line after line in place, in a loop of its own.
            std::size_t line_end = 0;
            while (pos <= last_pos && groups <= last_groups &&
                   (line_end = take_full_line(kernel, in + pos, out + 3 * groups)) > 0) {
                groups += groups_per_line;
                pos += line_length + line_end - 1;
            }
            if (line_end > 0) {
                continue;
            }
        } else if (line_start && held.whole_groups()) {
            line_start = false;
            if (end_holding_at_clean_line(kernel, in, out, pos, groups, held)) {
                tries.took_line();
                continue;
            }
            tries.failed(pos);
        }
        if (!held.empty() && !tries.due(pos)) {
            // Holding: a stretch of steps up to the next look for a line
            // feed, counted down from as many as surely fit (a step reads
            // 32 bytes and packs no more than 8 groups).
            const std::size_t steps = std::min({(tries.to_go(pos) + 2 * block - 1) / (2 * block),
                                                (last_pos - pos) / (2 * block) + 1,
                                                (last_groups - groups) / (2 * block_groups) + 1});
            DecodeAt at{pos, groups, held};
            const std::size_t left = take_held_steps(kernel, in, out, stop_at_26, steps, at);
            pos = at.pos;
            groups = at.groups;
            held = at.held;
            if (left > 0) {
                break;
            }
            continue;
        }
        const typename Kernel::Vector codes = kernel.load(in + pos);
        typename Kernel::Vector values;
        unsigned keep = kernel.classify(codes, values);
        if (stop_at_26 && keep != all_16 && kernel.holds_26(codes)) {
            break;
        }
        if (keep == all_16 && held.empty()) {
            // A clean block with nothing held: in place.
            kernel.store_packed(values, out + 3 * groups);
            groups += block_groups;
            pos += block;
            continue;
        }
        // A block with characters outside the alphabet, or a clean one
        // while values are held: into the store; when looking for a line
        // feed, only up to the first one.
        std::size_t taken = block;
        line_start = false;
        if (tries.due(pos)) {
            if (const unsigned feeds = kernel.line_feeds(codes); feeds != 0) {
                taken = static_cast<std::size_t>(__builtin_ctz(feeds)) + 1;
                keep &= (1u << taken) - 1;
                line_start = true;
            }
        }
        kernel.compress(values, keep, held);
        pos += taken;
        groups += pack_ready_blocks(kernel, held, out + 3 * groups);
    }
    const std::size_t consumed = groups > 0 ? end_of_last_group(in, pos, held.pending()) : 0;
    const DecodeRun tail = decode_run_portable(in + consumed, length - consumed, limit - groups,
                                               stop_at_26, out + 3 * groups, room - 3 * groups);
    return DecodeRun{consumed + tail.consumed, groups + tail.groups};
}

}  // namespace quadrix::kernel_128
