// The held values of the SIMD decoders: what goes in comes out in order,
// across the moves back, in the store of each kernel shape, and a step that
// leaves too many pending is caught where assertions are on.
#include "engine/held_values.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "engine/decode_loop.h"
#include "support/plain_kernel.h"

namespace quadrix::test {
namespace {

// The store of a kernel shape as the decode loop makes it, two blocks a
// step: takes `steps` steps, every block keeping a pseudo-random number of
// values (all of them now and then, the most a step can add) and storing a
// whole block as a compress step may, then packs while a block is ready,
// up to two, as the loop does; checks that fewer than the lag's values are
// pending after every step, and that every packed block and the rest hold
// the values in the order they were taken.
template <class Shape>
class HeldValuesAtKernelShape : public ::testing::Test {};

TYPED_TEST_SUITE(HeldValuesAtKernelShape, KernelShapes, KernelShapeName);

TYPED_TEST(HeldValuesAtKernelShape, ValuesComeOutInOrder) {
    constexpr std::size_t block = TypeParam::block;
    constexpr std::size_t step_blocks = 2;
    constexpr std::size_t steps = 100000;
    using Held = typename decode_loop::Room<PlainKernel<TypeParam>>::Held;
    typename Held::Store store;
    Held held(store);
    std::uint32_t state = 7;
    unsigned char next_in = 0;   // the value the next kept one gets
    unsigned char next_out = 0;  // the value the next packed one must be
    std::size_t taken = 0;
    for (std::size_t step = 0; step < steps; ++step) {
        for (std::size_t b = 0; b < step_blocks; ++b) {
            state = state * 1664525u + 1013904223u;
            const std::size_t kept = state >> 31 != 0 ? block : (state >> 8) % (block + 1);
            unsigned char* const to = held.to_compress();
            std::memset(to, spare_byte, block);  // what a compress step leaves past the kept ones
            for (std::size_t k = 0; k < kept; ++k) {
                to[k] = next_in;
                next_in = static_cast<unsigned char>((next_in + 1) % 64);
            }
            held.took(kept);
            taken += kept;
        }
        for (std::size_t p = 0; p < step_blocks && held.pending() >= Held::ready_at; ++p) {
            const unsigned char* const values = held.take_step();
            for (std::size_t k = 0; k < block; ++k) {
                ASSERT_EQ(values[k], next_out) << "step " << step << ", value " << k;
                next_out = static_cast<unsigned char>((next_out + 1) % 64);
            }
        }
        held.end_step();
        ASSERT_LT(held.pending(), Held::ready_at) << "step " << step;
    }
    EXPECT_GT(taken, 10 * held_capacity) << "the test goes round the store many times";
    // The rest: whole blocks, then the last whole groups.
    while (!held.whole_groups()) {
        held.to_compress()[0] = next_in;
        next_in = static_cast<unsigned char>((next_in + 1) % 64);
        held.took(1);
    }
    while (held.pending() >= block) {
        const unsigned char* const values = held.take_step();
        for (std::size_t k = 0; k < block; ++k) {
            ASSERT_EQ(values[k], next_out);
            next_out = static_cast<unsigned char>((next_out + 1) % 64);
        }
    }
    const std::size_t last = held.pending();
    const unsigned char* const rest = held.take_rest();
    for (std::size_t k = 0; k < last; ++k) {
        ASSERT_EQ(rest[k], next_out);
        next_out = static_cast<unsigned char>((next_out + 1) % 64);
    }
    EXPECT_TRUE(held.empty());
    EXPECT_EQ(next_out, next_in);
}

TEST(HeldValues, AStepThatLeavesTooManyPendingIsCaught) {
#ifdef NDEBUG
    GTEST_SKIP() << "assertions are off in this build (NDEBUG)";
#else
    using Held = HeldValues<32, 2>;
    EXPECT_DEATH(
        {
            Held::Store store;
            Held held(store);
            // Blocks taken and never packed: the bound is broken after a few steps.
            for (int step = 0; step < 8; ++step) {
                held.took(32);
                held.took(32);
                held.end_step();
            }
        },
        "most_pending");
#endif
}

}  // namespace
}  // namespace quadrix::test
