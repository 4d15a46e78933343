// The console: buffered standard output and standard input. Output is text:
// each "\n" goes out as the host's line end (a line feed on POSIX, CR LF on
// Windows); "\r" and "\b" go out as the single control bytes. Every read of
// standard input flushes standard output first, so a prompt is on the screen
// before the program waits.
#pragma once

#include <cstddef>

namespace quadrix {

void console_write(const char* text, std::size_t length);
void console_write(const char* text);
// Writes a name given by the user: on a terminal with each control
// character (below 32, 127, and U+0080 to U+009F, or a byte 0x80 to 0x9F
// outside any valid UTF-8 sequence) as '?', elsewhere byte for byte.
// Formatted output writes every "%s" argument this way.
void console_write_name(const char* name);

// Where the console's text goes.
enum class ConsoleSink { standard_output, standard_error, nowhere };

// Holds the console's text back from here on while standard output may be
// a file of the run, until console_end_hold. While it is a file that keeps
// its data (a regular file or a block device) the text waits through
// flushes and reads: nobody watches such a file as it is written. While it
// is a pipe, a FIFO or a socket, a read that would wait lets the text out
// first, since whoever reads the pipe may wait for the prompt to answer it;
// the text held while the answers are there already can still go elsewhere
// if the output turns out to be that pipe (console_wrote_output tells
// whether any went out). `input_name` and `output_name` are the run's name
// fields, empty while not known: wherever held text is let out (the hold's
// end, text that outgrows the buffer, a read that waits), standard output
// is first tested against the names known by then, and when it leads to
// one of those files (or the output is its own pipe) the text goes to
// standard error instead, or nowhere when that leads to one as well.
void console_hold_if_kept(const char* input_name, const char* output_name);
// A word of the command line that would name a file, told before any name
// is stored, as an early end (an option error, the pages) may come before
// its name is: under a hold, standard output and error are tested against
// it as against the run's names. The pipe rule is the output's alone.
void console_keep_out_of(const char* word);
void console_end_hold();
// Drops the text not yet written and sends all that follows to standard
// error, or nowhere when standard error leads to a file of the run too.
void console_turn_away();
// Whether any console text has been written to standard output itself.
bool console_wrote_output();
// Standard output's own pipe is opened as the output: the console's text
// goes to standard error from here on (or nowhere), as the hold's end sends
// it when it finds the name to be that pipe.
void console_leave_standard_output();
// Formatted output of the conversions %s, %d and %u (with a width and l or
// ll) and %%; an argument of any length is written whole. They are checked
// as C99 has them: MinGW's own "printf" checks follow the Microsoft runtime.
#if defined(_WIN32)
void console_print(const char* format, ...) __attribute__((format(gnu_printf, 1, 2)));
#else
void console_print(const char* format, ...) __attribute__((format(printf, 1, 2)));
#endif
void console_flush();
// Flushes unless the last flush was less than console_flush_interval_ms ago;
// for output that is rewritten often, such as a running count.
void console_flush_paced();
// Whether written text still waits in the buffer.
bool console_holds_output();
inline constexpr long console_flush_interval_ms = 50;

// Standard input is read no further than the console takes: where it can
// seek, console_give_back_input moves it back over the bytes read ahead;
// elsewhere (a pipe, a terminal) it is read one byte at a time. What follows
// stays for a file opened on it or for the program that reads it next.

// One byte of standard input, 0 to 255, or -1 at the end of the input. The
// rest of the line stays for later reads.
int console_read_char();

enum class LineRead {
    line,          // a line is in the buffer, its line end removed
    too_long,      // the line did not fit; the buffer holds its start and the read stopped
                   // at the first character that did not fit: the rest is still unread
    end_of_input,  // nothing was left to read; the buffer is unchanged
};

// Reads one line into `buffer` (room for `size` bytes, the terminating NUL
// included). The line feed and a carriage return right before it are removed.
LineRead console_read_line(char* buffer, std::size_t size);

// Reads and drops the rest of the current line, its line end included.
void console_drop_line();

// Leaves standard input just after the last byte the console took; due
// before anything else may read it (a file is opened, the process ends).
// A later console read reads on from there.
void console_give_back_input();
// Whether standard input stands just after the last byte the console took:
// false once bytes read ahead could not be given back.
bool console_input_in_place();

// Whether the console has taken anything from standard input: an answer,
// a pause's key. A file opened on standard input's own reads on after
// what it took only then, and from its start otherwise.
bool console_took_input();

}  // namespace quadrix
