// The bulk path against the per-value path: with each kernel, every run
// gives the same output bytes, counters, group fields that the last pass
// filled and console text as the pass-by-pass loop alone, whatever the
// buffer sizes.
#include <gtest/gtest.h>

#if defined(_WIN32)
#include <windows.h>
#else
#include <sys/mman.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <random>
#include <string_view>
#include <vector>

#include "engine/bulk_path.h"
#include "engine/code_tables.h"
#include "engine/kernel_registry.h"
#include "front/run_driver.h"
#include "platform/console.h"
#include "support/conversion.h"
#include "support/engine_fixture.h"
#include "support/guarded_span.h"
#include "support/plain_kernel.h"
#include "support/reference_codec.h"
#include "support/scratch.h"

namespace quadrix::test {
namespace {

// Standard output goes to an in-memory file while a run converts, so that
// thousands of runs cost no files of their own.
#if defined(_WIN32)
// Windows: one temporary file, emptied for each run, stands in for it.
class MemoryConsole {
  public:
    MemoryConsole()
        : file_(::CreateFileA(dir_.file("console").c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                              nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_TEMPORARY, nullptr)),
          saved_(::GetStdHandle(STD_OUTPUT_HANDLE)) {}
    ~MemoryConsole() { ::CloseHandle(file_); }
    MemoryConsole(const MemoryConsole&) = delete;
    MemoryConsole& operator=(const MemoryConsole&) = delete;

    void begin() {
        console_flush();
        EXPECT_NE(::SetFilePointer(file_, 0, nullptr, FILE_BEGIN), INVALID_SET_FILE_POINTER);
        EXPECT_TRUE(::SetEndOfFile(file_));
        ::SetStdHandle(STD_OUTPUT_HANDLE, file_);
    }
    // What the run printed; standard output is back where it was.
    std::string end() {
        console_flush();
        ::SetStdHandle(STD_OUTPUT_HANDLE, saved_);
        const DWORD size = ::SetFilePointer(file_, 0, nullptr, FILE_CURRENT);
        std::string text(size, '\0');
        DWORD got = 0;
        EXPECT_NE(::SetFilePointer(file_, 0, nullptr, FILE_BEGIN), INVALID_SET_FILE_POINTER);
        EXPECT_TRUE(::ReadFile(file_, text.data(), size, &got, nullptr));
        EXPECT_EQ(got, size);
        return text;
    }

  private:
    ScratchDir dir_;
    HANDLE file_;
    HANDLE saved_;
};
#else
class MemoryConsole {
  public:
    MemoryConsole() : file_(::memfd_create("console", 0)), saved_(::dup(STDOUT_FILENO)) {}
    ~MemoryConsole() {
        ::close(saved_);
        ::close(file_);
    }
    MemoryConsole(const MemoryConsole&) = delete;
    MemoryConsole& operator=(const MemoryConsole&) = delete;

    void begin() {
        console_flush();
        EXPECT_EQ(::ftruncate(file_, 0), 0);
        ::lseek(file_, 0, SEEK_SET);
        ::dup2(file_, STDOUT_FILENO);
    }
    // What the run printed; standard output is back where it was.
    std::string end() {
        console_flush();
        ::dup2(saved_, STDOUT_FILENO);
        std::string text(static_cast<std::size_t>(::lseek(file_, 0, SEEK_CUR)), '\0');
        EXPECT_EQ(::pread(file_, text.data(), text.size(), 0), static_cast<ssize_t>(text.size()));
        return text;
    }

  private:
    int file_;
    int saved_;
};
#endif

// What a run left: its output file, its console text, its count, whether
// both closes succeeded, and the run's record.
struct Outcome {
    std::string output;
    std::string console;
    std::uint64_t count = 0;
    bool closed = false;
    RunState state;
};

// The direction, text rule and stream capacities; the kernel is set per run.
using RunSetup = ConversionSetup;

// Buffer sizes that put the boundaries inside and around groups, lines and
// the AVX2 kernel's 32-byte steps, and the full size.
constexpr std::size_t capacities[] = {
    1,  2,  3,  4,  5,   31,  32,   33,   45,    60,
    61, 62, 64, 97, 256, 999, 4096, 4099, 65536, stream_buffer_size};

class BulkPath : public EachKernel<const BulkKernel*> {
  protected:
    void SetUp() override {
        EachKernel::SetUp();
        build_decode_table();
    }

    // Converts `input` with the run driver's loop, bulk path on or off.
    Outcome convert(RunSetup setup, const std::string& input, const BulkKernel* kernel) {
        write_file(dir_.file("in"), input);
        setup.kernel = kernel;
        RunState state;
        Outcome outcome;
        console_.begin();
        const ConversionResult result =
            convert_files(state, setup, dir_.file("in").c_str(), dir_.file("out").c_str());
        outcome.console = console_.end();
        EXPECT_TRUE(result.opened);
        outcome.count = result.count;
        outcome.closed = result.closed;
        outcome.output = read_file(dir_.file("out"));
        outcome.state = state;
        return outcome;
    }

    // Both paths on the same input; the bulk one must match exactly: what
    // the run left, and the fields of the record the conversion sets, but
    // the group's slots behind the ones the last pass filled, which nothing
    // reads.
    void expect_same(const RunSetup& setup, const std::string& input) {
        const Outcome per_value = convert(setup, input, nullptr);
        const Outcome bulk = convert(setup, input, GetParam());
        SCOPED_TRACE(::testing::Message()
                     << "mode " << setup.mode << ", " << input.size() << " bytes, capacities "
                     << setup.input_capacity << "/" << setup.output_capacity);
        ASSERT_EQ(bulk.output, per_value.output);
        ASSERT_EQ(bulk.console, per_value.console);
        ASSERT_EQ(bulk.count, per_value.count);
        ASSERT_EQ(bulk.closed, per_value.closed);
        const RunState& want = per_value.state;
        const RunState& got = bulk.state;
        ASSERT_EQ(got.group_count, want.group_count);
        for (int slot = 0; slot < want.group_count; ++slot) {
            ASSERT_EQ(got.group[slot], want.group[slot]) << "slot " << slot;
        }
        ASSERT_EQ(got.group_bits, want.group_bits);
        ASSERT_EQ(got.at_end, want.at_end);
        ASSERT_EQ(got.line_column, want.line_column);
        ASSERT_EQ(got.exit_status, want.exit_status);
    }

    // Small buffers only for small inputs, to keep the read and write calls few.
    RunSetup random_setup(char mode, TextRule rule, std::size_t length) {
        std::uniform_int_distribution<std::size_t> pick(0, std::size(capacities) - 1);
        const std::size_t least = length / 16;
        return {mode, rule, std::max(capacities[pick(random_)], least),
                std::max(capacities[pick(random_)], least), nullptr};
    }

    ScratchDir dir_;
    MemoryConsole console_;
    std::mt19937 random_{2026};
};

constexpr TextRule both_rules[] = {TextRule::drop_cr_before_lf, TextRule::drop_every_cr_end_at_26};

std::string with_crlf(const std::string& text) {
    std::string crlf;
    for (const char c : text) {
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    }
    return crlf;
}

TEST_P(BulkPath, EveryLengthAndLongRuns) {
    std::vector<std::size_t> lengths;
    for (std::size_t length = 0; length <= 3000; ++length) {
        lengths.push_back(length);
    }
    lengths.insert(lengths.end(), {45 * 1024, 100000, 300000});
    for (const std::size_t length : lengths) {
        const std::string bytes = random_bytes(length, static_cast<unsigned>(length));
        const std::string text = reference_encode(bytes);
        const TextRule rule = both_rules[length % 2];
        expect_same(random_setup('e', rule, length), bytes);
        const std::string decoded = length % 3 == 0 ? with_crlf(text) : text;
        expect_same(random_setup('d', rule, decoded.size()), decoded);
        if (HasFatalFailure()) {
            return;
        }
    }
}

// Each character once at every position of a text of three lines and a
// part line, or after every line; both text rules.
TEST_P(BulkPath, CharactersOutsideTheAlphabetAtEveryPosition) {
    const std::string text = reference_encode(random_bytes(150, 7));
    const std::string noises[] = {"\r",   "\n",   " ",    "=",    "\x1a",
                                  "\x80", "\xc8", "\xff", "\r\n", "=="};
    for (const std::string& noise : noises) {
        for (std::size_t pos = 0; pos <= text.size(); ++pos) {
            std::string noisy = text;
            noisy.insert(pos, noise);
            if (pos % 2 == 1) {
                noisy.clear();
                for (const char c : text.substr(0, pos)) {
                    noisy += c == '\n' ? noise + c : std::string(1, c);
                }
                noisy += noise + text.substr(pos);
            }
            expect_same(random_setup('d', both_rules[pos / 2 % 2], noisy.size()), noisy);
            if (HasFatalFailure()) {
                return;
            }
        }
    }
}

// A byte 26 ends the text for quadrix16's text rule wherever it falls
// among the characters a kernel takes in one step: at every place of 64
// running characters (the portable gather's round, four AVX2 blocks) of
// text with blanks inside the groups at random, where the kernels hold or
// gather characters rather than take whole groups.
TEST_P(BulkPath, AByte26EndsTheTextAtEveryPlaceOfARound) {
    std::mt19937 random(41);
    std::string noisy;
    for (const char c : reference_encode(random_bytes(3000, 41))) {
        noisy += c;
        if (random() % 5 == 0) {
            noisy += ' ';
        }
    }
    for (std::size_t pos = 3000; pos < 3000 + 64; ++pos) {
        std::string cut = noisy;
        cut.insert(pos, "\x1a");
        const RunSetup setup = {'d', TextRule::drop_every_cr_end_at_26, stream_buffer_size,
                                stream_buffer_size, nullptr};
        const Outcome bulk = convert(setup, cut, GetParam());
        ASSERT_EQ(bulk.output, reference_decode(noisy.substr(0, pos))) << "26 at " << pos;
        expect_same(setup, cut);
        if (HasFatalFailure()) {
            return;
        }
    }
}

// Text as other tools write it: characters outside the alphabet inside the
// lines as well as between them. Each shape rewrites the lines of an
// encoded text (a last line without a line feed included).
using Shape = std::string (*)(const std::string& line, std::size_t number, std::mt19937& random);

std::string reshape(const std::string& text, Shape shape, std::mt19937& random) {
    std::string shaped;
    std::size_t number = 0;
    for (std::size_t start = 0; start < text.size(); ++number) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        shaped += shape(text.substr(start, end - start), number, random);
        if (end < text.size()) {
            shaped += '\n';
        }
        start = end + 1;
    }
    return shaped;
}

// `noise` after every column of `line` that `after` picks (1 for the first).
template <typename After>
std::string with_after(const std::string& line, After after, const std::string& noise) {
    std::string out;
    for (std::size_t column = 1; column <= line.size(); ++column) {
        out += line[column - 1];
        if (after(column)) {
            out += noise;
        }
    }
    return out;
}

const char* const noise_bytes[] = {" ",    "\t",   "\r",   "=",    "-",
                                   "\x80", "\xc8", "\xff", "\x1a", "\r\n"};

struct NoiseShape {
    const char* name;
    Shape shape;
};

const NoiseShape noise_shapes[] = {
    {"BlanksAfterColumns20And40AndFillLines",
     [](const std::string& line, std::size_t number, std::mt19937&) {
         std::string out = with_after(
             line, [](std::size_t c) { return c == 20 || c == 40; }, " ");
         if (number % 4 == 3) {
             out += number % 8 == 7 ? "\n=" : "\n";
         }
         return out;
     }},
    {"TabOrBlankAfterEveryFourth",
     [](const std::string& line, std::size_t, std::mt19937&) {
         std::string out;
         for (std::size_t column = 1; column <= line.size(); ++column) {
             out += line[column - 1];
             if (column % 4 == 0) {
                 out += column % 8 == 4 ? ' ' : '\t';
             }
         }
         return out;
     }},
    {"BlankAfterEveryCharacter",
     [](const std::string& line, std::size_t, std::mt19937&) {
         return with_after(
             line, [](std::size_t) { return true; }, " ");
     }},
    {"RandomNoiseInsideLines",
     [](const std::string& line, std::size_t, std::mt19937& random) {
         std::string out;
         for (const char c : line) {
             out += c;
             if (random() % 30 == 0) {
                 out += noise_bytes[random() % std::size(noise_bytes)];
             }
         }
         return out;
     }},
    {"NoiseInsideGroups",
     [](const std::string& line, std::size_t number, std::mt19937&) {
         return with_after(
             line, [](std::size_t c) { return c == 3 || c == 17 || c == 42; },
             noise_bytes[number % std::size(noise_bytes)]);
     }},
    {"CrLfAndABlankInsideEachLine",
     [](const std::string& line, std::size_t, std::mt19937&) {
         return with_after(
                    line, [](std::size_t c) { return c == 32; }, " ") +
                "\r";
     }},
    {"CleanLinesWithANoisyOneNowAndThen",
     [](const std::string& line, std::size_t number, std::mt19937&) {
         return number % 7 != 3 ? line
                                : with_after(
                                      line, [](std::size_t c) { return c == 30; }, " ");
     }},
    {"LongRunsOutsideTheAlphabet",
     [](const std::string& line, std::size_t number, std::mt19937&) {
         return number % 3 == 1 ? std::string(40, ' ') + "\t\t" + line + std::string(70, '=')
                                : line;
     }},
    {"AByte26InsideALine",
     [](const std::string& line, std::size_t number, std::mt19937&) {
         return number != 40 ? line
                             : with_after(
                                   line, [](std::size_t c) { return c == 33; }, "\x1a");
     }},
};

// Every shape on texts of a few to a few thousand lines, random buffer
// sizes, both text rules.
TEST_P(BulkPath, CharactersOutsideTheAlphabetInsideLines) {
    const std::size_t byte_counts[] = {100, 1000, 4500, 13500, 45 * 3000 + 17};
    for (const NoiseShape& shape : noise_shapes) {
        SCOPED_TRACE(shape.name);
        for (const std::size_t count : byte_counts) {
            const std::string text =
                reference_encode(random_bytes(count, static_cast<unsigned>(count)));
            const std::string noisy = reshape(text, shape.shape, random_);
            for (const TextRule rule : both_rules) {
                expect_same(random_setup('d', rule, noisy.size()), noisy);
                if (HasFatalFailure()) {
                    return;
                }
            }
        }
    }
}

// What decode_run must give for `in`, character by character: the whole
// groups up to its limits, and the bytes used up to right after the last
// one's fourth character.
DecodeRun expected_run(std::string_view in, std::size_t max_groups, bool stop_at_26,
                       std::size_t room) {
    const std::size_t limit = std::min(room / 3, max_groups);
    DecodeRun run;
    std::size_t taken = 0;
    for (std::size_t pos = 0; pos < in.size() && run.groups < limit; ++pos) {
        const auto code = static_cast<unsigned char>(in[pos]);
        if (stop_at_26 && code == 26) {
            break;
        }
        if (alphabet_value(code) >= 0 && ++taken % 4 == 0) {
            ++run.groups;
            run.consumed = pos + 1;
        }
    }
    return run;
}

// `run`, from `in` into `out`, is what it must be.
void expect_run(const DecodeRun& run, std::string_view in, std::size_t max_groups, bool stop_at_26,
                std::string_view out) {
    const DecodeRun want = expected_run(in, max_groups, stop_at_26, out.size());
    ASSERT_EQ(run.groups, want.groups);
    ASSERT_EQ(run.consumed, want.consumed);
    ASSERT_EQ(out.substr(0, 3 * want.groups),
              reference_decode(std::string(in.substr(0, want.consumed))));
}

// A trial of decode_run: a piece of a text, the limits, the text rule.
struct RunTrial {
    std::string_view in;
    std::size_t max_groups;
    bool stop_at_26;
    std::size_t room;
};

// The trials on one text: pieces of it from near its start, of random
// lengths, some of them short (where the loop may stop before it has
// written a group), with now and then a small group limit or room.
template <typename Take>
void for_each_trial(std::string_view text, std::mt19937& random, Take take) {
    for (int trial = 0; trial < 40; ++trial) {
        SCOPED_TRACE(::testing::Message() << "trial " << trial);
        const std::size_t start = random() % 200;
        const std::size_t most = trial % 4 == 0 ? 1200 : text.size();
        const std::size_t length = std::min<std::size_t>(random() % most, text.size() - start);
        const std::size_t max_groups = trial % 3 == 0 ? random() % 2000 : ~std::size_t{0} / 4;
        const std::size_t room = trial % 5 == 0 ? random() % 3000 : length;
        take(RunTrial{text.substr(start, length), max_groups, trial % 2 == 1, room});
        if (::testing::Test::HasFatalFailure()) {
            return;
        }
    }
}

// The kernel's decode_run alone on the same texts, its input and output
// each flush against an inaccessible page, at their ends and then at their
// starts: a byte read or written past either span, or a walk back before
// the input, faults in every build.
TEST_P(BulkPath, DecodeRunTakesWholeGroupsAndEndsAfterTheLast) {
    const BulkKernel& kernel = *GetParam();
    for (const NoiseShape& shape : noise_shapes) {
        SCOPED_TRACE(shape.name);
        const std::string text =
            reshape(reference_encode(random_bytes(9000, 11)), shape.shape, random_);
        for_each_trial(text, random_, [&](const RunTrial& trial) {
            for (const Flush flush : both_flushes) {
                SCOPED_TRACE(flush_name(flush));
                const GuardedSpan in(trial.in, flush);
                const GuardedSpan out(trial.room, flush);
                const DecodeRun run = kernel.decode_run(in.data(), in.size(), trial.max_groups,
                                                        trial.stop_at_26, out.data(), out.size());
                expect_run(run, trial.in, trial.max_groups, trial.stop_at_26, out.view());
                if (HasFatalFailure()) {
                    return;
                }
            }
        });
    }
}

// decode_run where a clean line ends the holding with many values held:
// texts of 1 to 12 lines with a blank inside, then clean lines; at every
// room and every group limit up to the whole text's, so that the loop
// stops with its stores at the edge of the output span.
TEST_P(BulkPath, DecodeRunEndsItsHoldingAtEveryRoomAndLimit) {
    const BulkKernel& kernel = *GetParam();
    constexpr std::size_t no_limit = ~std::size_t{0} / 4;
    for (std::size_t noisy = 1; noisy <= 12; ++noisy) {
        SCOPED_TRACE(::testing::Message() << noisy << " noisy lines");
        const std::string clean = reference_encode(random_bytes(line_bytes * (noisy + 20), 13));
        std::string text;
        for (std::size_t line = 0; line * line_text_bytes < clean.size(); ++line) {
            const std::string full = clean.substr(line * line_text_bytes, line_text_bytes);
            text += line < noisy ? full.substr(0, 30) + " " + full.substr(30) : full;
        }
        const std::size_t whole = expected_run(text, no_limit, false, ~std::size_t{0}).groups;
        const auto check = [&](std::size_t max_groups, std::size_t room) {
            for (const Flush flush : both_flushes) {
                const GuardedSpan in(text, flush);
                const GuardedSpan out(room, flush);
                const DecodeRun run = kernel.decode_run(in.data(), in.size(), max_groups, false,
                                                        out.data(), out.size());
                expect_run(run, text, max_groups, false, out.view());
            }
        };
        for (std::size_t room = 0; room <= 3 * whole + 64; ++room) {
            check(no_limit, room);
            ASSERT_FALSE(HasFatalFailure()) << "room " << room;
        }
        for (std::size_t limit = 0; limit <= whole; ++limit) {
            check(limit, 3 * whole + 64);
            ASSERT_FALSE(HasFatalFailure()) << "limit " << limit;
        }
    }
}

// The kernel's encoders alone, from and into spans of exactly the size
// they read and write, each flush against an inaccessible page at its end
// and then at its start: every whole number of groups and of full lines of
// 0 to 3000 bytes, and a few large spans, taken at random offsets of
// random bytes.
TEST_P(BulkPath, EncodersReadAndWriteOnlyTheirSpans) {
    const BulkKernel& kernel = *GetParam();
    const std::string pool = random_bytes(400000, 23);
    const auto piece = [&](std::size_t size) {
        return std::string_view(pool).substr(random_() % (pool.size() - size + 1), size);
    };
    std::vector<std::size_t> group_counts;
    for (std::size_t groups = 0; groups <= 1000; ++groups) {
        group_counts.push_back(groups);
    }
    group_counts.insert(group_counts.end(), {15 * 1024 + 1, 33333, 100000});
    std::vector<std::size_t> line_counts;
    for (std::size_t lines = 0; lines * line_bytes <= 3000; ++lines) {
        line_counts.push_back(lines);
    }
    line_counts.push_back(2222);
    for (const Flush flush : both_flushes) {
        SCOPED_TRACE(flush_name(flush));
        for (const std::size_t groups : group_counts) {
            const std::string_view bytes = piece(3 * groups);
            const GuardedSpan in(bytes, flush);
            const GuardedSpan out(4 * groups, flush);
            kernel.encode_groups(in.data(), groups, out.data());
            std::string expected = reference_encode(std::string(bytes));
            expected.erase(std::remove(expected.begin(), expected.end(), '\n'), expected.end());
            ASSERT_EQ(out.view(), expected) << groups << " groups";
        }
        for (const std::size_t lines : line_counts) {
            const std::string_view bytes = piece(lines * line_bytes);
            const GuardedSpan in(bytes, flush);
            const GuardedSpan out(lines * line_text_bytes, flush);
            kernel.encode_lines(in.data(), lines, out.data());
            ASSERT_EQ(out.view(), reference_encode(std::string(bytes))) << lines << " lines";
        }
    }
}

// The decode loop with the stand-in of each kernel shape, on clean text
// and on each noise shape, whole: what the per-value path gives; where two
// lines in three are clean, the line path taken for every clean line (after
// noisy ones too, where a clean line ends the holding) but those the loop
// leaves to the portable kernel at the end; the held store used where, and
// only where, a line holds characters outside the alphabet.
template <class Shape>
class StandInDecodeLoop : public ::testing::Test {};

TYPED_TEST_SUITE(StandInDecodeLoop, KernelShapes, KernelShapeName);

// The lines of a text: how many, how many of them are line_length alphabet
// characters and a line end, and whether any has a character outside the
// alphabet but its line end.
struct Lines {
    std::size_t all = 0;
    std::size_t clean = 0;
    bool noisy = false;
};

Lines lines_of(std::string_view text) {
    Lines lines;
    for (std::size_t start = 0; start < text.size(); ++lines.all) {
        const std::size_t feed = std::min(text.find('\n', start), text.size());
        std::string_view line = text.substr(start, feed - start);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        const bool clean = std::all_of(line.begin(), line.end(), [](char c) {
            return alphabet_value(static_cast<unsigned char>(c)) >= 0;
        });
        lines.clean += clean && line.size() == std::size_t{line_length} && feed < text.size();
        lines.noisy = lines.noisy || !clean;
        start = feed + 1;
    }
    return lines;
}

TYPED_TEST(StandInDecodeLoop, TakesTheLinePathAndHoldsOnlyForNoise) {
    // The lines within the input the loop keeps ahead of itself.
    constexpr std::size_t end_lines =
        decode_loop::Room<PlainKernel<TypeParam>>::input / line_length + 1;
    constexpr std::size_t no_limit = ~std::size_t{0} / 4;
    std::mt19937 random(5);
    const std::string clean = reference_encode(random_bytes(line_bytes * 300, 5));
    std::vector<std::pair<const char*, std::string>> texts = {{"Clean", clean},
                                                              {"CleanWithCrLf", with_crlf(clean)}};
    for (const NoiseShape& shape : noise_shapes) {
        texts.emplace_back(shape.name, reshape(clean, shape.shape, random));
    }
    for (const auto& [name, text] : texts) {
        SCOPED_TRACE(name);
        const GuardedSpan in(text, Flush::end);
        const GuardedSpan out(text.size(), Flush::end);
        StepCounts counts;
        const DecodeRun run = decode_run_plain<TypeParam>(counts, in.data(), in.size(), no_limit,
                                                          false, out.data(), out.size());
        expect_run(run, text, no_limit, false, out.view());
        const Lines lines = lines_of(text);
        if (3 * lines.clean >= 2 * lines.all) {
            EXPECT_GE(counts.clean_lines + end_lines, lines.clean);
        }
        if (lines.noisy) {
            EXPECT_GT(counts.compresses, 0u);
        } else {
            EXPECT_EQ(counts.compresses, 0u);
        }
    }
}

// The bulk path itself, from a filled input buffer: how far one call goes.
struct ReachCase {
    const char* name;
    char mode;
    TextRule rule;
    std::string input;
    std::size_t output_capacity;
    std::uint64_t group_limit;
    std::uint64_t values;  // converted by the call
    std::size_t consumed;  // input bytes behind it
    std::int16_t line_column;
};

const std::string lines_bytes = random_bytes(4500, 3);         // 100 full lines
const std::string lines_text = reference_encode(lines_bytes);  // 6100 bytes
const std::string cut_text = lines_text.substr(0, 100) + "\x1a" + lines_text.substr(100);

const ReachCase reach_cases[] = {
    {"EncodeAll", 'e', TextRule::drop_cr_before_lf, lines_bytes, stream_buffer_size, ~0ull, 4500,
     4500, 0},
    {"EncodeToLimit", 'e', TextRule::drop_cr_before_lf, lines_bytes, stream_buffer_size, 22, 66, 66,
     28},
    {"EncodeToRoom", 'e', TextRule::drop_cr_before_lf, lines_bytes, 100, ~0ull, 72, 72, 36},
    {"EncodeAllButAPartGroup", 'e', TextRule::drop_cr_before_lf, lines_bytes.substr(0, 101),
     stream_buffer_size, ~0ull, 99, 99, 12},
    {"DecodeAll", 'd', TextRule::drop_cr_before_lf, lines_text, stream_buffer_size, ~0ull, 6000,
     6099, 0},
    {"DecodeToLimit", 'd', TextRule::drop_cr_before_lf, lines_text, stream_buffer_size, 20, 80, 81,
     0},
    {"DecodeToRoom", 'd', TextRule::drop_cr_before_lf, lines_text, 100, ~0ull, 132, 134, 0},
    {"DecodeOver26", 'd', TextRule::drop_cr_before_lf, cut_text, stream_buffer_size, ~0ull, 6000,
     6100, 0},
    {"DecodeUpTo26", 'd', TextRule::drop_every_cr_end_at_26, cut_text, stream_buffer_size, ~0ull,
     96, 97, 0},
};

TEST_P(BulkPath, OneCallGoesAsFarAsTheBuffersAllow) {
    for (const ReachCase& c : reach_cases) {
        SCOPED_TRACE(c.name);
        write_file(dir_.file("in"), c.input);
        RunState state;
        const bool encoding = c.mode == 'e';
        ASSERT_TRUE(open_conversion(
            state, {c.mode, c.rule, stream_buffer_size, c.output_capacity, GetParam()},
            dir_.file("in").c_str(), dir_.file("out").c_str()));
        // Fill the input buffer and put the first byte back.
        ASSERT_GE(get_byte(state.input_stream), 0);
        --state.input_stream->pos;
        EXPECT_EQ(convert_in_bulk(state, c.group_limit, GetParam()), c.values);
        EXPECT_EQ(state.input_stream->pos, c.consumed);
        EXPECT_EQ(state.line_column, c.line_column);
        const std::string expected = encoding ? reference_encode(c.input.substr(0, c.consumed))
                                              : reference_decode(c.input.substr(0, c.consumed));
        const std::string written(reinterpret_cast<const char*>(state.output_stream->buffer),
                                  state.output_stream->len);
        EXPECT_EQ(written, expected);
        if (encoding) {
            // The line column is the length of the last line written: a
            // full line has had its line end, a short one has not.
            const std::size_t line_start = written.find_last_of('\n') + 1;  // 0 when none
            EXPECT_EQ(static_cast<std::size_t>(state.line_column), written.size() - line_start);
        }
        EXPECT_TRUE(close_conversion(state));
    }
}

// Each kernel against the per-value path.
INSTANTIATE_TEST_SUITE_P(Kernels, BulkPath,
                         ::testing::ValuesIn(kernels_listed(PerValuePath::left_out)),
                         kernel_test_name);
// And the decode loop with each kernel shape's stand-in, on every CPU.
INSTANTIATE_TEST_SUITE_P(StandIns, BulkPath, ::testing::ValuesIn(stand_in_kernels()),
                         kernel_test_name);

}  // namespace
}  // namespace quadrix::test
