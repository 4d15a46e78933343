#include "support/reference_codec.h"

namespace quadrix::test {
namespace {

constexpr char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The values reference_decode takes, with `each` called on every one.
template <typename Each>
void each_value(const std::string& text, bool end_at_26, Each each) {
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (end_at_26 && byte == 26) {
            return;
        }
        const int value = alphabet_value(byte);
        if (value >= 0) {
            each(static_cast<unsigned>(value));
        }
    }
}

}  // namespace

int alphabet_value(unsigned char c) {
    if (c >= 'A' && c <= 'Z') {
        return c - 'A';
    }
    if (c >= 'a' && c <= 'z') {
        return c - 'a' + 26;
    }
    if (c >= '0' && c <= '9') {
        return c - '0' + 52;
    }
    if (c == '+') {
        return 62;
    }
    if (c == '/') {
        return 63;
    }
    return -1;
}

std::string reference_encode(const std::string& bytes) {
    std::string text;
    std::size_t column = 0;
    const auto put = [&](unsigned value) {
        text += letters[value & 0x3F];
        if (++column == 60) {
            text += '\n';
            column = 0;
        }
    };
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::size_t left = bytes.size() - i;
        const unsigned b0 = static_cast<unsigned char>(bytes[i]);
        const unsigned b1 = left > 1 ? static_cast<unsigned char>(bytes[i + 1]) : 0;
        const unsigned b2 = left > 2 ? static_cast<unsigned char>(bytes[i + 2]) : 0;
        const unsigned bits = (b0 << 16) | (b1 << 8) | b2;
        put(bits >> 18);
        put(bits >> 12);
        if (left > 1) {
            put(bits >> 6);
        }
        if (left > 2) {
            put(bits);
        }
    }
    return text;
}

std::string reference_decode(const std::string& text, bool end_at_26) {
    std::string bytes;
    unsigned bits = 0;
    int held = 0;
    each_value(text, end_at_26, [&](unsigned value) {
        bits = ((bits << 6) | value) & 0xFFFFFFu;
        held += 6;
        if (held >= 8) {
            held -= 8;
            bytes += static_cast<char>((bits >> held) & 0xFFu);
        }
    });
    return bytes;
}

std::uint64_t reference_value_count(const std::string& text, bool end_at_26) {
    std::uint64_t count = 0;
    each_value(text, end_at_26, [&](unsigned) { ++count; });
    return count;
}

}  // namespace quadrix::test
