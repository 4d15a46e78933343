// How a stream opened in text mode ("r") treats carriage returns and the
// end-of-text mark (byte 26). The two programs' streams differ only in this
// rule (their command lines differ too: platform/argument_split.h).
#pragma once

namespace quadrix {

enum class TextRule : unsigned char {
    // The 16-bit program: every carriage return is dropped and the text
    // ends at the first byte 26.
    drop_every_cr_end_at_26,
    // The 32-bit program: a carriage return is dropped only right before a
    // line feed, and a byte 26 is data unless it is the last byte of the file.
    drop_cr_before_lf,
};

// The rule of the program being built; each program links the one file that
// defines it.
extern const TextRule host_text_rule;

}  // namespace quadrix
