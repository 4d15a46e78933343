#pragma once

namespace quadrix {

// Makes sure standard input, output and error are open before the program
// opens any file: a descriptor that the parent left closed is opened on
// the null device, so that no file of the run can take its number and
// receive console text or be read as typed answers.
void open_standard_descriptors();

}  // namespace quadrix
