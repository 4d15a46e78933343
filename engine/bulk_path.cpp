#include "engine/bulk_path.h"

#include <cstddef>

#include "engine/format.h"

namespace quadrix {
namespace {

// What encoding may still use: whole input groups and output room.
struct EncodeSpan {
    const unsigned char* in;
    std::size_t groups;
    unsigned char* out;
    std::size_t room;
    std::size_t column;
    std::size_t done = 0;  // groups encoded
};

void take_groups(EncodeSpan& span, std::size_t groups, std::size_t written) {
    span.in += 3 * groups;
    span.groups -= groups;
    span.out += written;
    span.room -= written;
    span.done += groups;
}

// Groups on the current line, up to its end, and the line end when the line
// is then full.
void encode_on_line(EncodeSpan& span, const BulkKernel& kernel) {
    std::size_t groups = (line_length - span.column) / 4;
    groups = groups < span.groups ? groups : span.groups;
    groups = groups < span.room / 4 ? groups : span.room / 4;
    bool full = span.column + 4 * groups == line_length;
    if (full && 4 * groups + 1 > span.room) {
        --groups;
        full = false;
    }
    kernel.encode_groups(span.in, groups, span.out);
    if (full) {
        span.out[4 * groups] = '\n';
    }
    span.column = full ? 0 : span.column + 4 * groups;
    take_groups(span, groups, 4 * groups + (full ? 1 : 0));
}

void encode_full_lines(EncodeSpan& span, const BulkKernel& kernel) {
    std::size_t lines = span.groups / groups_per_line;
    lines = lines < span.room / line_text_bytes ? lines : span.room / line_text_bytes;
    kernel.encode_lines(span.in, lines, span.out);
    take_groups(span, lines * groups_per_line, lines * line_text_bytes);
}

std::uint64_t encode_in_bulk(RunState& state, std::size_t group_limit, const BulkKernel& kernel) {
    Stream* const in = state.input_stream;
    Stream* const out = state.output_stream;
    // After a failed write the column may be anything; those runs stop anyway.
    if (is_text_stream(in) || state.line_column < 0 || state.line_column >= line_length ||
        state.line_column % 4 != 0) {
        return 0;
    }
    const ReadSpan input = readable_span(in);
    const WriteSpan output = writable_span(out);
    const std::size_t groups = input.size / 3;
    EncodeSpan span{input.bytes, groups < group_limit ? groups : group_limit, output.bytes,
                    output.room, static_cast<std::size_t>(state.line_column)};
    if (span.column > 0) {
        encode_on_line(span, kernel);
    }
    if (span.column == 0) {
        encode_full_lines(span, kernel);
        encode_on_line(span, kernel);
    }
    if (span.done == 0) {
        return 0;
    }
    consume_bytes(in, 3 * span.done);
    commit_bytes(out, static_cast<std::size_t>(span.out - output.bytes));
    state.line_column = static_cast<std::int16_t>(span.column);
    return 3 * std::uint64_t{span.done};
}

std::uint64_t decode_in_bulk(RunState& state, std::size_t group_limit, const BulkKernel& kernel) {
    Stream* const in = state.input_stream;
    Stream* const out = state.output_stream;
    const ReadSpan input = readable_span(in);
    const WriteSpan output = writable_span(out);
    const DecodeRun run = kernel.decode_run(input.bytes, input.size, group_limit,
                                            text_ends_at_26(in), output.bytes, output.room);
    if (run.groups == 0) {
        return 0;
    }
    consume_bytes(in, run.consumed);
    commit_bytes(out, 3 * run.groups);
    return 4 * std::uint64_t{run.groups};
}

}  // namespace

std::uint64_t convert_in_bulk(RunState& state, std::uint64_t group_limit,
                              const BulkKernel* kernel) {
    if (kernel == nullptr || state.at_end != 0) {
        return 0;
    }
    constexpr std::size_t most = ~std::size_t{0} / 4;
    const std::size_t limit = group_limit < most ? static_cast<std::size_t>(group_limit) : most;
    return state.mode == 'd' ? decode_in_bulk(state, limit, *kernel)
                             : encode_in_bulk(state, limit, *kernel);
}

}  // namespace quadrix
