// A stand-in for a SIMD kernel in plain C++: the primitives that the
// decode loop (engine/decode_loop.h) asks of a kernel, made of the
// alphabet's table and loops, at each shape the kernels give the loop. The
// loop then runs on every CPU, under valgrind and under every emulator,
// at all three shapes; and the stand-in counts the steps it is asked for,
// so that a test knows which of the loop's paths a text took. A test
// double, never a kernel of bulk_kernels.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/decode_loop.h"
#include "engine/format.h"
#include "engine/kernel_128.h"
#include "engine/kernel_registry.h"

namespace quadrix::test {

// The kernels' shapes: a full line in one block of 64 characters with the
// AVX-512 kernel's own held lag (engine/kernel_avx512.cpp); in two of 32,
// as the AVX2 kernel takes it; in four of 16, as the 128-bit kernels do.
struct Blocks64 {
    static constexpr std::size_t block = 64;
    static constexpr std::size_t held_lag = 512;
    static constexpr std::array<std::size_t, 1> line_starts = {0};
};
struct Blocks32 {
    static constexpr std::size_t block = step_text;
    static constexpr std::array<std::size_t, 2> line_starts = {0, second_step_text};
};
struct Blocks16 {
    static constexpr std::size_t block = kernel_128::block;
    static constexpr std::array<std::size_t, 4> line_starts = kernel_128::line_starts;
};

// The three, for typed tests, named by their blocks.
using KernelShapes = ::testing::Types<Blocks64, Blocks32, Blocks16>;
struct KernelShapeName {
    template <class Shape>
    static std::string GetName(int) {
        return "Blocks" + std::to_string(Shape::block);
    }
};

// The steps a stand-in was asked for.
struct StepCounts {
    std::size_t clean_lines = 0;  // full lines of alphabet characters: the line path
    std::size_t compresses = 0;   // blocks into the held store
};

// What the stand-in leaves in the bytes past those it means, as a vector
// store may: the loop must neither take them for values nor leave them in
// its output.
inline constexpr unsigned char spare_byte = 0xEE;

template <class Shape>
class PlainKernel : public Shape {
  public:
    using Shape::block;
    using Mask = std::conditional_t<(block > 32), std::uint64_t, std::uint32_t>;
    struct Vector {
        unsigned char byte[block];
    };
    static constexpr std::size_t line_blocks = Shape::line_starts.size();

    explicit PlainKernel(StepCounts& counts) : counts_(&counts) {}

    Vector load(const unsigned char* in) const {
        Vector codes;
        std::memcpy(codes.byte, in, block);
        return codes;
    }

    Mask classify(const Vector& codes, Vector& values) const {
        Mask inside = 0;
        for (std::size_t i = 0; i < block; ++i) {
            values.byte[i] = reverse_table.value[codes.byte[i]];
            if (values.byte[i] != not_in_alphabet) {
                inside |= Mask{1} << i;
            }
        }
        return inside;
    }

    bool classify_line(const unsigned char* in, Vector (&values)[line_blocks]) const {
        bool clean = true;
        for (std::size_t i = 0; i < line_blocks; ++i) {
            const std::size_t start = Shape::line_starts[i];
            const Mask inside = classify(load(in + start), values[i]);
            const Mask line = first_bits(std::min(block, std::size_t{line_length} - start));
            clean = clean && (inside & line) == line;
        }
        counts_->clean_lines += clean ? 1 : 0;
        return clean;
    }

    // Each group's four values to its three bytes, then spare bytes up to
    // `block`, the most the loop allows.
    void store_packed(const Vector& values, unsigned char* out) const {
        for (std::size_t group = 0; group < block / 4; ++group) {
            const unsigned char* const v = values.byte + 4 * group;
            const std::uint32_t bits = group_of_values(v[0], v[1], v[2], v[3]);
            for (int place = 0; place < 3; ++place) {
                out[3 * group + static_cast<std::size_t>(place)] =
                    static_cast<unsigned char>(group_byte(bits, place));
            }
        }
        std::memset(out + block / 4 * 3, spare_byte, block - block / 4 * 3);
    }

    // The kept values in order, then spare bytes up to `block`.
    template <class Held>
    void compress(const Vector& values, Mask keep, Held& held) const {
        unsigned char* const to = held.to_compress();
        std::size_t kept = 0;
        for (std::size_t i = 0; i < block; ++i) {
            if ((keep >> i & 1) != 0) {
                to[kept++] = values.byte[i];
            }
        }
        std::memset(to + kept, spare_byte, block - kept);
        held.took(kept);
        ++counts_->compresses;
    }

    bool holds_26(const Vector& codes) const {
        return std::memchr(codes.byte, 26, block) != nullptr;
    }

    Mask line_feeds(const Vector& codes) const {
        Mask feeds = 0;
        for (std::size_t i = 0; i < block; ++i) {
            if (codes.byte[i] == '\n') {
                feeds |= Mask{1} << i;
            }
        }
        return feeds;
    }

  private:
    static constexpr Mask first_bits(std::size_t count) {
        return count == std::numeric_limits<Mask>::digits ? ~Mask{0} : (Mask{1} << count) - 1;
    }

    StepCounts* counts_;
};

// The loop with the stand-in of `Shape`, counting into `counts`.
template <class Shape>
DecodeRun decode_run_plain(StepCounts& counts, const unsigned char* in, std::size_t length,
                           std::size_t max_groups, bool stop_at_26, unsigned char* out,
                           std::size_t room) {
    return decode_loop::decode_run(PlainKernel<Shape>(counts), in, length, max_groups, stop_at_26,
                                   out, room);
}

// The stand-ins as kernels, for the tests that take a BulkKernel: the
// loop with each shape, uncounted, and the portable kernel's encoders.
// Named plain64, plain32 and plain16; every CPU runs them.
std::vector<const BulkKernel*> stand_in_kernels();

}  // namespace quadrix::test
