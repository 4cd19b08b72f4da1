#include "cli/languages.h"

#include <unistd.h>

#include <cerrno>

namespace corvane {

namespace {

char Lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
}

bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
  if (s.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i)
    if (Lower(s[i]) != Lower(prefix[i])) return false;
  return true;
}

// The program a "#!" line runs: the last component of its first word, or
// of the word after "env" (and env's options).
std::string_view Interpreter(std::string_view line) {
  auto word = [&line]() {
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    std::size_t end = 0;
    while (end < line.size() && line[end] != ' ' && line[end] != '\t') ++end;
    std::string_view w = line.substr(0, end);
    line.remove_prefix(end);
    const std::size_t slash = w.rfind('/');
    return slash == std::string_view::npos ? w : w.substr(slash + 1);
  };
  std::string_view program = word();
  if (program != "env") return program;
  // env's options and NAME=value settings come before the program.
  program = word();
  while (program.starts_with("-") || program.find('=') != std::string_view::npos) program = word();
  return program;
}

// "perl", "perl5.36", "php8.2": the name with a version after it.
bool Names(std::string_view program, std::string_view name) {
  if (!program.starts_with(name)) return false;
  for (const char c : program.substr(name.size()))
    if ((c < '0' || c > '9') && c != '.') return false;
  return true;
}

}  // namespace

std::optional<std::string_view> InstanceByFirstLine(std::string_view start) {
  const std::string_view line = start.substr(0, start.find_first_of("\r\n"));
  if (line.starts_with("#!")) {
    const std::string_view program = Interpreter(line.substr(2));
    if (Names(program, "perl")) return "PERL";
    if (Names(program, "php")) return "PHP";
    return std::nullopt;
  }
  std::string_view text = start;
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t' || text.front() == '\r' ||
                           text.front() == '\n'))
    text.remove_prefix(1);
  if (text.starts_with("<?xml")) return "XML";
  if (text.starts_with("<?php")) return "PHP";
  if (StartsWithNoCase(text, "<!DOCTYPE html")) return "HTML";
  if (StartsWithNoCase(text, "<html") && (text.size() == 5 || text[5] == '>' || text[5] == ' ' ||
                                          text[5] == '\t' || text[5] == '\r' || text[5] == '\n'))
    return "HTML";
  return std::nullopt;
}

std::optional<std::string_view> InstanceByFirstLine(int fd) {
  char start[512];
  ssize_t n;
  do n = ::pread(fd, start, sizeof start, 0);
  while (n < 0 && errno == EINTR);
  if (n <= 0) return std::nullopt;
  return InstanceByFirstLine(std::string_view(start, static_cast<std::size_t>(n)));
}

}  // namespace corvane
