#include "platform/windows/unicode.h"

#include <windows.h>

#include <cassert>

namespace quadrix {

bool name_to_wide(const char* name, wchar_t* wide, std::size_t capacity) {
    // MB_ERR_INVALID_CHARS: a byte that is not UTF-8 fails the whole name
    // instead of becoming U+FFFD, which could name another file.
    return ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, name, -1, wide,
                                 static_cast<int>(capacity)) > 0;
}

std::size_t wide_to_utf8(const wchar_t* wide, std::size_t count, char* out, std::size_t room) {
    std::size_t length = 0;
    const auto put = [&](unsigned value) {
        if (length < room) {
            out[length] = static_cast<char>(value);
        }
        ++length;
    };
    for (std::size_t i = 0; i < count; ++i) {
        unsigned value = static_cast<unsigned>(wide[i]) & 0xFFFF;
        const bool high = value >= 0xD800 && value <= 0xDBFF;
        const unsigned next = i + 1 < count ? static_cast<unsigned>(wide[i + 1]) & 0xFFFF : 0;
        if (high && next >= 0xDC00 && next <= 0xDFFF) {
            value = 0x10000 + ((value - 0xD800) << 10) + (next - 0xDC00);
            ++i;
        }
        if (value < 0x80) {
            put(value);
        } else if (value < 0x800) {
            put(0xC0 | value >> 6);
            put(0x80 | (value & 0x3F));
        } else if (value < 0x10000) {
            // A lone surrogate lands here too, as ED A0..BF xx.
            put(0xE0 | value >> 12);
            put(0x80 | (value >> 6 & 0x3F));
            put(0x80 | (value & 0x3F));
        } else {
            put(0xF0 | value >> 18);
            put(0x80 | (value >> 12 & 0x3F));
            put(0x80 | (value >> 6 & 0x3F));
            put(0x80 | (value & 0x3F));
        }
    }
    return length <= room ? length : room + 1;
}

namespace {

constexpr wchar_t replacement = 0xFFFD;

// Starts a sequence at `lead` (not ASCII): false for a byte no sequence
// begins with. A surrogate (ED A0..BF xx) is taken whole, and shown as one
// replacement: it is the form a lone surrogate of a Windows name is held
// in, one unit that is not valid.
bool start_sequence(ScreenDecoder& decoder, unsigned char lead) {
    const Utf8Lead read = read_utf8_lead(lead, Surrogates::one_sequence);
    if (read.continuations <= 0) {
        return false;
    }
    decoder.needed = read.continuations;
    decoder.code_point = read.bits;
    decoder.lowest = read.lowest;
    decoder.highest = read.highest;
    return true;
}

// Puts one character as UTF-16; "\n" as CR LF.
std::size_t put_unit(unsigned value, wchar_t* wide) {
    if (value == '\n') {
        wide[0] = L'\r';
        wide[1] = L'\n';
        return 2;
    }
    if (value >= 0x10000) {
        wide[0] = static_cast<wchar_t>(0xD800 + ((value - 0x10000) >> 10));
        wide[1] = static_cast<wchar_t>(0xDC00 + ((value - 0x10000) & 0x3FF));
        return 2;
    }
    wide[0] = static_cast<wchar_t>(value);
    return 1;
}

}  // namespace

std::size_t decode_for_screen(ScreenDecoder& decoder, const unsigned char* bytes, std::size_t count,
                              wchar_t* wide, std::size_t room, std::size_t& used) {
    // A step may write a pair (CR LF, or a surrogate pair): there must be
    // room for one, or nothing is ever taken.
    assert(room >= 2);
    std::size_t written = 0;
    std::size_t at = 0;
    // Each step writes at most two units: one character, or the
    // replacement for a cut sequence and nothing else (its byte is looked
    // at again in the next step).
    while (at < count && written + 2 <= room) {
        const unsigned char byte = bytes[at];
        if (decoder.needed > 0) {
            if (byte < decoder.lowest || byte > decoder.highest) {
                // The sequence is cut short: one replacement for its bytes,
                // and this byte begins anew.
                decoder.needed = 0;
                wide[written++] = replacement;
                continue;
            }
            decoder.code_point = decoder.code_point << 6 | (byte & 0x3Fu);
            decoder.lowest = continuation_lowest;
            decoder.highest = continuation_highest;
            ++at;
            if (--decoder.needed == 0) {
                const bool surrogate = decoder.code_point >= 0xD800 && decoder.code_point <= 0xDFFF;
                written += put_unit(surrogate ? replacement : decoder.code_point, wide + written);
            }
            continue;
        }
        ++at;
        if (byte < 0x80) {
            written += put_unit(byte, wide + written);
        } else if (!start_sequence(decoder, byte)) {
            wide[written++] = replacement;
        }
    }
    used = at;
    return written;
}

}  // namespace quadrix
