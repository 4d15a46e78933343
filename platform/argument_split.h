// How a Windows program's command line is taken apart into arguments.
// The C runtime splits it for the 32-bit program; the 16-bit program splits
// it here by the older rules of its own platform. The split works on UTF-8:
// blanks, tabs, quotes and backslashes are ASCII and never part of a longer
// sequence, so splitting the UTF-8 form splits the UTF-16 one.
#pragma once

#include <cstddef>

namespace quadrix {

enum class ArgumentRule : unsigned char {
    // The 32-bit program: the C runtime's split. An empty pair of quotes is
    // an empty argument, and a quoted piece joins the text beside it.
    join_quoted_pieces,
    // The 16-bit program: an empty pair of quotes gives nothing, and each
    // quote ends the word before it.
    quote_ends_word,
};

// The rule of the program being built; each program links the one file that
// defines it. Only Windows uses it: on POSIX the shell splits.
extern const ArgumentRule host_argument_rule;

// Splits the whole command line `line` (the program's name first) in place
// by the quote_ends_word rule and stores a pointer to each argument in
// `arguments`, then a null pointer; `room` counts the pointers there is room
// for, the null included. The program's name ends at the first blank or tab
// outside quotes, its quotes dropped and its backslashes kept, as every
// Windows runtime takes it. Then blanks and tabs outside quotes separate
// arguments; a quote begins or ends a quoted piece and ends the word before
// it; a backslash right before a quote makes that quote a character of the
// word (the backslash goes); every other backslash stays; a word with no
// character gives no argument. Returns the count of arguments, or -1 when
// they do not fit in `room`.
int split_by_quote_ends_word(char* line, char** arguments, std::size_t room);

}  // namespace quadrix
