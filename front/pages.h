// The help screen (usage and description pages) and the licence information
// screen (three pages), with the pause between pages.
#pragma once

namespace quadrix {

// Exit statuses of the screens.
inline constexpr int status_license_shown = 97;
inline constexpr int status_bad_command_line = 98;
inline constexpr int status_help_shown = 99;

// Prints the pause prompt and takes one character of standard input.
void wait_for_enter();

// Prints both help pages, pausing between them, and ends the process with `exit_status`.
[[noreturn]] void show_help(int exit_status);

// Prints the three licence pages, pausing after each, and ends the process with status 97.
[[noreturn]] void show_license_info();

// The page texts, for the tests that check their layout.
extern const char* const usage_page;
extern const char* const description_page;
extern const char* const license_pages[3];

}  // namespace quadrix
