// The web module's C functions built natively: what the module must write,
// byte for byte. Reads cases from stdin until it ends, each as language,
// format, theme, syntax, flags, encoding and the text's length, every one
// ending in a NUL, then the text; writes for each "0 " (or "1 " for a
// failure's message), the length of the result, a line break and the
// result.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" {
std::size_t cv_result_size();
int cv_failed();
const char* cv_highlight(const char* code, std::size_t size, const char* language,
                         const char* format, const char* theme, const char* syntax, int flags,
                         int encoding);
}

namespace {

bool ReadField(std::string& field) {
  field.clear();
  for (int c; (c = std::getchar()) != EOF;) {
    if (c == '\0') return true;
    field.push_back(static_cast<char>(c));
  }
  return false;
}

}  // namespace

int main() {
  std::vector<std::string> f(7);
  while (ReadField(f[0])) {
    for (std::size_t i = 1; i < f.size(); ++i)
      if (!ReadField(f[i])) return 1;
    std::string text(std::strtoul(f[6].c_str(), nullptr, 10), '\0');
    if (std::fread(text.data(), 1, text.size(), stdin) != text.size()) return 1;
    const char* out =
        cv_highlight(text.data(), text.size(), f[0].c_str(), f[1].c_str(), f[2].c_str(),
                     f[3].c_str(), std::atoi(f[4].c_str()), std::atoi(f[5].c_str()));
    std::printf("%d %zu\n", cv_failed(), cv_result_size());
    std::fwrite(out, 1, cv_result_size(), stdout);
  }
  return 0;
}
