// The input of a conversion, read twice: once to check it, once to convert it.
#pragma once

#include <string>

namespace corvane {

// The input of a conversion, read twice: once to check it (no NUL bytes;
// whether it is valid UTF-8), once to convert it. Standard input ("-") is
// kept in an unlinked temporary file between the two passes.
class ConvertInput {
 public:
  explicit ConvertInput(const std::string& path);
  ~ConvertInput();
  ConvertInput(const ConvertInput&) = delete;
  ConvertInput& operator=(const ConvertInput&) = delete;

  // First pass: refuses a NUL byte, naming its line; tells whether the
  // bytes are valid UTF-8.
  bool CheckAndDetectUtf8();

  int fd() const { return fd_; }

 private:
  [[noreturn]] void Fail(int err);
  // Throws the NUL refusal naming the first line that holds one.
  [[noreturn]] void FailOnNul();
  int SpoolStandardInput();

  std::string path_;
  int fd_ = -1;
};

}  // namespace corvane
