// How soon a scanner's state settles after a guessed start: converts files
// on two threads in parts of a few sizes and prints how many parts started
// in another state than the guess and how many lines were exported again.
//
//   corvane_seams LANG FILE...
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <exception>
#include <string>
#include <string_view>

#include "app/catalogue.h"
#include "app/convert.h"
#include "app/line_reader.h"
#include "core/errors.h"
#include "export/parallel_export.h"

using namespace corvane;

// Prints one row for each file and part size. Exit code 2 means wrong usage and 1 an exception,
// which ends the run, so the remaining files are not measured.
int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: corvane_seams LANG FILE...\n");
    return 2;
  }
  try {
    const TScannerCatalogue catalogue;
    TCustomScanner* scanner = catalogue.Instance(argv[1]);
    if (!scanner) throw Error(std::string("no instance ") + argv[1]);
    std::printf("%-12s %-24s %9s %7s %7s %12s %9s\n", "language", "file", "part KB", "parts",
                "redone", "lines redone", "most");
    for (int f = 2; f < argc; ++f) {
      // Small parts mean more guessed starts in the same file, so the three sizes show how the
      // number of redone lines depends on the cutting.
      for (std::size_t partBytes :
           {std::size_t{16} << 10, std::size_t{256} << 10, ParallelExport::kPartBytes}) {
        const OutputLook look;
        std::unique_ptr<TCustomExporter> own;
        TCustomExporter& writer = PrepareConversion(catalogue, *scanner, look, Encoding::Utf8, own);
        const ConversionThreads threads(2, *scanner, look, Encoding::Utf8);
        // The output is discarded, as only the counters matter here.
        writer.BeginStream([](std::string_view) {});
        ParallelExport parallel(writer, threads.Writers(), partBytes);
        // Opened again for each part size, since the previous pass has read the file to its end.
        const int fd = ::open(argv[f], O_RDONLY | O_CLOEXEC);
        if (fd < 0) throw Error(std::string("cannot open ") + argv[f]);
        {
          LineReader reader(fd);
          std::string_view line;
          while (reader.Next(line)) parallel.Line(line);
        }
        ::close(fd);
        // Finish comes before EndStream closes the output and before the counters are read for the
        // row.
        parallel.Finish();
        writer.EndStream();
        // Without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole argument is
        // kept; "a/b.pas" gives "b.pas".
        const std::string name = std::string(argv[f]).substr(std::string(argv[f]).rfind('/') + 1);
        std::printf("%-12s %-24s %9zu %7llu %7llu %12llu %9llu\n", argv[1], name.c_str(),
                    partBytes >> 10, static_cast<unsigned long long>(parallel.Parts()),
                    static_cast<unsigned long long>(parallel.PartsRedone()),
                    static_cast<unsigned long long>(parallel.LinesRedone()),
                    static_cast<unsigned long long>(parallel.MostLinesRedone()));
      }
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "corvane_seams: %s\n", e.what());
    return 1;
  }
  return 0;
}
