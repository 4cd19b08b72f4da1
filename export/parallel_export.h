// Export of one long text on several threads. The lines are cut into parts
// at line boundaries; each part is exported on a thread of its own from a
// guessed state (the scanner's first range), and the parts' bytes go out in
// order through the writer of the open stream. When a part really starts in
// another state than the guess, its first lines are exported again from
// the right state until the state after a line is the one the guessed
// export had there: from that line on the guessed bytes are right (a
// scanner's state between lines settles within a few lines of real text).
// So the output is the serial export's, byte for byte, and memory stays
// within a few parts per thread.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "export/exporter.h"

namespace corvane {

class ParallelExport {
 public:
  static constexpr std::size_t kPartBytes = std::size_t{128} << 10;
  // Lines at the start of a part where a second export may meet the first.
  static constexpr std::size_t kMarkedLines = 256;

  // main: the writer whose stream is open, at its start; writers: one per
  // thread (the first for the calling thread, which exports parts too while
  // it would otherwise wait, the others each for a thread of its own), each
  // with a scanner of its own, set up as main and its scanner are. Lines of
  // partBytes or more are exported by main on the calling thread (so a long
  // line is never copied).
  ParallelExport(TCustomExporter& main, const std::vector<TCustomExporter*>& writers,
                 std::size_t partBytes = kPartBytes);
  // Stops the threads; parts not handed on are dropped.
  ~ParallelExport();
  ParallelExport(const ParallelExport&) = delete;
  ParallelExport& operator=(const ParallelExport&) = delete;

  // The next line, followed by a readable NUL (line.data()[line.size()]).
  // Hands on the bytes of the parts done so far; rethrows what a thread
  // threw.
  void Line(std::string_view line);

  // The text may come as the reader's blocks instead, read straight into
  // the parts, which their threads split into lines: no line is copied.
  // Room is where the next bytes go, after those held (the start of a line
  // carried from the block before): 2 x partBytes in all, so it is empty
  // when a line fills it.
  std::span<char> Room();
  // n bytes were read into the room.
  void Filled(std::size_t n);
  // Followed by a readable NUL.
  std::string_view Held() const;
  // Hands on the first bytes held, whole lines with their breaks, which
  // end that many lines (the last line of the text may lack its break: it
  // counts); the rest stays held. Rethrows what a thread threw.
  void Lines(std::size_t bytes, std::size_t lines);
  // Forgets what is held: a line too long for a part, to be read again and
  // handed to Line.
  void DropHeld() { heldSize_ = 0; }
  // Waits for every part and hands the rest on; main's stream then goes on
  // after the last line (EndStream ends it).
  void Finish();

  // How soon the states meet: lines exported again because a part started
  // in another state than the guess, the parts that did, and the most lines
  // of one part exported again. Read after Finish.
  std::uint64_t LinesRedone() const { return linesRedone_; }
  std::uint64_t PartsRedone() const { return partsRedone_; }
  std::uint64_t MostLinesRedone() const { return mostLinesRedone_; }
  std::uint64_t Parts() const { return parts_; }

 private:
  struct Part;
  std::shared_ptr<Part> NewPart();
  void Stop();
  void Submit();
  // Hands on the finished parts at the front; waits for all of them, or
  // (all false) while too many are in flight.
  void HandOn(bool all);
  void Work(TCustomExporter& writer);
  // Exports the part and marks it done, telling the part after it where it
  // starts.
  void ExportAndFinish(TCustomExporter& writer, Part& part);
  void Export(TCustomExporter& writer, Part& part);

  TCustomExporter& main_;
  TCustomExporter& own_;  // the calling thread's writer
  std::size_t partBytes_;
  std::size_t maxParts_;              // parts in flight at most
  TCustomExporter::LineState guess_;  // where a part is guessed to start
  TCustomExporter::LineState firstGuess_;
  TCustomExporter::LineState last_;  // after the lines handed on
  long long lines_ = 0;
  std::shared_ptr<Part> current_;             // the lines copied so far, or the block read
  std::size_t heldSize_ = 0;                  // bytes of the block read into current_
  std::shared_ptr<Part> previous_;            // the last part submitted
  std::vector<std::shared_ptr<Part>> spare_;  // handed on, to be used again
  bool startKnown_ = true;                    // the next part starts in last_

  std::mutex mutex_;
  // Each wakes only who waits for it: a thread for a part to export, the
  // calling thread for a part done, a part for where it starts.
  std::condition_variable work_, handed_, started_;
  std::deque<std::shared_ptr<Part>> queue_;    // submitted, not yet taken
  std::deque<std::shared_ptr<Part>> inOrder_;  // submitted, not yet handed on
  bool stopping_ = false;
  std::exception_ptr failure_;
  std::uint64_t linesRedone_ = 0, partsRedone_ = 0, mostLinesRedone_ = 0, parts_ = 0;
  std::vector<std::thread> threads_;
};

}  // namespace corvane
