// Scratch folders and whole-file reads and writes for the tests.
#pragma once

#include <string>

namespace quadrix::test {

// A fresh folder under the system's temporary folder, removed with its
// contents when the object goes.
class ScratchDir {
  public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

  private:
    std::string path_;
};

void write_file(const std::string& path, const std::string& bytes);
std::string read_file(const std::string& path);
bool file_exists(const std::string& path);

// Reference encoding of the text format: 60-character lines each ending in
// a line feed, a short last line without one, no "=" fill.
std::string reference_encode(const std::string& bytes);

// Reference decoding: every character outside the alphabet is skipped and
// the rest is taken four at a time.
std::string reference_decode(const std::string& text);

// Reproducible pseudo-random bytes.
std::string random_bytes(std::size_t count, unsigned seed);

}  // namespace quadrix::test
