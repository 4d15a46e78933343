#include "front/pages.h"

#include "platform/console.h"
#include "platform/process_exit.h"

namespace quadrix {

const char* const usage_page =
    "\nQUADRIX -e -d -txxx -h -l input_file_name output_file_name\n"
    " All parameters are optional.  File names will be prompted if\n"
    " not given as arguements.\n"
    " -e (or E) Set encode mode.  Source input file is encoded using\n"
    "    MIME base 64 and written to target output file.\n"
    " -d (or D) Set decode mode.  Input file is decoded from MIME base 64\n"
    "    format and written to output file. (DEFAULT)\n"
    " -txxx (or T) output file extension is \"xxx\" and same name \n"
    "    as input file name.  Mutually exclusive with output file \n"
    "    name as an arguement.  3 characters maximum.\n"
    " -l (or L) display license information.  No conversion done.\n"
    " -h (or H, ?) display this help.  No conversion done.\n";

const char* const description_page =
    "\nQUADRIX decodes or encodes a file using MIME base 64 format.\n"
    "MIME base 64 format uses only characters a-z, A-Z, 0-9, / and +.\n"
    "Use of Mime base 64 format allows transfer of an encoded file\n"
    "between systems without fear of data loss or data integrity,\n"
    "even through ASCII<->EBCDIC conversions (UUENCODE weakness).\n"
    "A MIME base 64 file is also unaffected by truncation or loss\n"
    "of blank space.  MIME base 64 is defined in RFC 2045, section\n"
    "6.8, \"Base64 Content-Transfer-Encoding\".\n";

const char* const license_pages[3] = {
    "\nQUADRIX licence information\n\n"
    "Copyright (c) 2026 the QUADRIX authors.  QUADRIX is free software\n"
    "under the MIT licence: anyone may use, copy, modify, merge,\n"
    "publish, distribute, sublicense and sell copies of it, provided\n"
    "that the copyright notice and this permission notice are included\n"
    "in all copies or substantial portions of the software.\n",

    "\nTHE SOFTWARE IS PROVIDED \"AS IS\", WITHOUT WARRANTY OF ANY KIND,\n"
    "EXPRESS OR IMPLIED, INCLUDING BUT NOT LIMITED TO THE WARRANTIES OF\n"
    "MERCHANTABILITY, FITNESS FOR A PARTICULAR PURPOSE AND\n"
    "NONINFRINGEMENT.  IN NO EVENT SHALL THE AUTHORS OR COPYRIGHT\n"
    "HOLDERS BE LIABLE FOR ANY CLAIM, DAMAGES OR OTHER LIABILITY.\n"
    "\nThe full text of the licence comes with QUADRIX, in the file\n"
    "LICENSE (copyright in a Debian package's documentation folder).\n",

    "\nQUADRIX is made by the QUADRIX authors.  To report a fault, ask\n"
    "a question or suggest a change, open an issue in the issue\n"
    "tracker of the project where the QUADRIX sources are kept.\n"
    "Please give the version shown on the first line of the screen.\n",
};

void wait_for_enter() {
    console_write("\nPress ENTER key to continue\n");
    console_read_char();
}

void show_help(int exit_status) {
    console_write(usage_page);
    wait_for_enter();
    console_write(description_page);
    end_process(exit_status);
}

void show_license_info() {
    for (const char* page : license_pages) {
        console_write(page);
        wait_for_enter();
    }
    end_process(status_license_shown);
}

}  // namespace quadrix
