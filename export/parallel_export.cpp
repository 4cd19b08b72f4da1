#include "export/parallel_export.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "core/line_breaks.h"
#include "export/byte_buffer.h"

namespace corvane {

struct ParallelExport::Part {
  // The lines, each followed by a NUL: less than two parts' bytes, since a
  // part ends at the first line that reaches its size and every line is
  // shorter than that. Or a block as read, whole lines with their breaks,
  // which the thread that exports it splits.
  std::unique_ptr<char[]> text;
  std::size_t size = 0;
  std::vector<std::size_t> ends;  // where each copied line's NUL is
  std::size_t blockLines = 0;     // lines of a block, 0 for copied lines
  std::vector<std::string_view> lines;
  long long linesBefore = 0;
  bool startKnown = false;  // known when submitted
  bool startReady = false;  // known now
  TCustomExporter::LineState start;
  Part* next = nullptr;  // the part that starts where this one ends, once submitted
  ByteBuffer out;
  ByteBuffer redone;  // a second export's bytes
  std::vector<TCustomExporter::PartMark> marks;
  TCustomExporter::LineState guess;  // where it was first exported from
  TCustomExporter::LineState end;
  bool stuck = false;  // exported again whole: the states never met
  bool done = false;
};

ParallelExport::ParallelExport(TCustomExporter& main, const std::vector<TCustomExporter*>& writers,
                               std::size_t partBytes)
    : main_(main),
      own_(*writers.at(0)),
      partBytes_(std::max<std::size_t>(partBytes, 1)),
      maxParts_(writers.size() + 1),
      guess_(main.StateInMiddle()),
      firstGuess_(guess_),
      last_(main.StateBetweenLines()) {
  // A part in the middle of a text is guessed to start in the scanner's
  // first range, after some token. After a part whose states never met
  // (one within a long comment, say) parts are guessed to start where the
  // latest part ended, as long as that guess proves right.
  try {
    for (std::size_t i = 1; i < writers.size(); ++i)
      threads_.emplace_back([this, writer = writers[i]] { Work(*writer); });
  } catch (...) {
    Stop();
    throw;
  }
}

ParallelExport::~ParallelExport() {
  Stop();
}

void ParallelExport::Stop() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  work_.notify_all();
  started_.notify_all();
  for (std::thread& t : threads_)
    if (t.joinable()) t.join();
}

void ParallelExport::Line(std::string_view line) {
  if (line.size() >= partBytes_) {
    // Exported here, in place, after everything before it.
    Submit();
    HandOn(true);
    main_.ContinueStream(last_, lines_);
    main_.StreamTerminatedLine(line);
    last_ = main_.StateBetweenLines();
    ++lines_;
    startKnown_ = true;
    return;
  }
  if (!current_) current_ = NewPart();
  Part& part = *current_;
  char* at = part.text.get() + part.size;
  std::memcpy(at, line.data(), line.size());
  at[line.size()] = '\0';
  part.size += line.size() + 1;
  part.ends.push_back(part.size - 1);
  ++lines_;
  if (part.size >= partBytes_) Submit();
}

std::shared_ptr<ParallelExport::Part> ParallelExport::NewPart() {
  if (!spare_.empty()) {
    std::shared_ptr<Part> part = std::move(spare_.back());
    spare_.pop_back();
    return part;
  }
  auto part = std::make_shared<Part>();
  // A NUL after the longest block.
  part->text = std::make_unique_for_overwrite<char[]>(2 * partBytes_ + 1);
  // Room for markup, so that the first export of a part grows its buffer
  // seldom.
  part->out.reserve(4 * partBytes_);
  return part;
}

std::span<char> ParallelExport::Room() {
  if (!current_) current_ = NewPart();
  return {current_->text.get() + heldSize_, 2 * partBytes_ - heldSize_};
}

void ParallelExport::Filled(std::size_t n) {
  heldSize_ += n;
  current_->text[heldSize_] = '\0';
}

std::string_view ParallelExport::Held() const {
  return current_ ? std::string_view(current_->text.get(), heldSize_) : std::string_view();
}

void ParallelExport::Lines(std::size_t bytes, std::size_t lines) {
  if (bytes == 0 || lines == 0) return;
  // The rest starts the next block.
  std::shared_ptr<Part> next = NewPart();
  const std::size_t rest = heldSize_ - bytes;
  std::memcpy(next->text.get(), current_->text.get() + bytes, rest);
  current_->size = bytes;
  current_->text[bytes] = '\0';
  current_->blockLines = lines;
  lines_ += static_cast<long long>(lines);
  Submit();
  current_ = std::move(next);
  heldSize_ = rest;
}

void ParallelExport::Finish() {
  Submit();
  HandOn(true);
  main_.ContinueStream(last_, lines_);
}

void ParallelExport::Submit() {
  if (!current_) return;
  const std::size_t count = current_->blockLines > 0 ? current_->blockLines : current_->ends.size();
  if (count == 0) return;
  std::shared_ptr<Part> part = std::move(current_);
  current_.reset();
  part->linesBefore = lines_ - static_cast<long long>(count);
  ++parts_;
  {
    std::unique_lock lock(mutex_);
    if (startKnown_) {
      part->startKnown = true;
      part->startReady = true;
      part->start = last_;
      startKnown_ = false;
    } else if (previous_->done) {
      part->startReady = true;
      part->start = previous_->end;
    } else {
      previous_->next = part.get();
    }
    previous_ = part;
    inOrder_.push_back(part);
    queue_.push_back(std::move(part));
  }
  work_.notify_one();
  HandOn(false);
}

void ParallelExport::HandOn(bool all) {
  std::unique_lock lock(mutex_);
  for (;;) {
    if (failure_) std::rethrow_exception(failure_);
    if (!inOrder_.empty() && inOrder_.front()->done) {
      const std::shared_ptr<Part> part = std::move(inOrder_.front());
      inOrder_.pop_front();
      lock.unlock();
      main_.StreamPart(part->out.view());
      last_ = part->end;
      // Used again, buffers and all.
      part->size = 0;
      part->ends.clear();
      part->blockLines = 0;
      part->out.clear();
      part->startKnown = part->startReady = part->stuck = part->done = false;
      part->next = nullptr;
      spare_.push_back(part);
      lock.lock();
      continue;
    }
    if (inOrder_.empty() || (!all && inOrder_.size() < maxParts_)) break;
    // Rather than wait, this thread exports a part no other has taken.
    if (!queue_.empty()) {
      std::shared_ptr<Part> part = std::move(queue_.front());
      queue_.pop_front();
      lock.unlock();
      ExportAndFinish(own_, *part);
      lock.lock();
      continue;
    }
    handed_.wait(lock);
  }
  // With every part handed on, the next starts in a known state.
  if (inOrder_.empty()) {
    previous_.reset();
    startKnown_ = true;
  }
}

void ParallelExport::Work(TCustomExporter& writer) {
  for (;;) {
    std::shared_ptr<Part> part;
    {
      std::unique_lock lock(mutex_);
      work_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      if (stopping_) return;
      part = std::move(queue_.front());
      queue_.pop_front();
    }
    ExportAndFinish(writer, *part);
  }
}

void ParallelExport::ExportAndFinish(TCustomExporter& writer, Part& part) {
  try {
    Export(writer, part);
  } catch (...) {
    const std::lock_guard lock(mutex_);
    if (!failure_) failure_ = std::current_exception();
  }
  bool next = false;
  {
    const std::lock_guard lock(mutex_);
    part.done = true;
    if (!part.startKnown) {
      const bool right = part.guess == part.start;
      if (part.stuck || (right && part.guess != firstGuess_)) {
        guess_ = part.end;
        guess_.first = firstGuess_.first;
      } else if (!right) {
        guess_ = firstGuess_;
      }
    }
    if (part.next) {
      part.next->start = part.end;
      part.next->startReady = true;
      next = true;
    }
  }
  // Only the calling thread waits for parts done; a part waits for the
  // start of its own.
  handed_.notify_one();
  if (next) started_.notify_all();
}

void ParallelExport::Export(TCustomExporter& writer, Part& part) {
  using State = TCustomExporter::LineState;
  std::vector<std::string_view>& lines = part.lines;
  lines.clear();
  char* const text = part.text.get();
  if (part.blockLines > 0) {
    // Each line's break becomes its NUL.
    lines.reserve(part.blockLines);
    for (std::size_t at = 0; at < part.size;) {
      const std::size_t brk = FindLineBreak(text, at, part.size);
      const bool crLf = brk + 1 < part.size && text[brk] == '\r' && text[brk + 1] == '\n';
      lines.emplace_back(text + at, brk - at);
      text[brk] = '\0';
      at = brk + 1 + crLf;
    }
  } else {
    lines.reserve(part.ends.size());
    for (std::size_t start = 0; const std::size_t end : part.ends) {
      lines.emplace_back(text + start, end - start);
      start = end + 1;
    }
  }

  // The bytes and the state after each of the first lines, exported from
  // the guess (or from the start, when it is known): the states meet within
  // a few lines of real text, and a part whose states do not meet by then
  // is exported again whole.
  std::vector<TCustomExporter::PartMark>& marks = part.marks;
  marks.clear();
  marks.reserve(kMarkedLines);
  {
    // A part whose start is known by now needs no guess.
    const std::lock_guard lock(mutex_);
    if (part.startReady) part.startKnown = true;
    part.guess = part.startKnown ? part.start : guess_;
  }
  const State from = part.guess;
  writer.ExportPart(lines, part.linesBefore, from, part.out, &marks, kMarkedLines, nullptr);
  part.end = writer.StateBetweenLines();
  if (part.startKnown) return;

  State start;
  {
    std::unique_lock lock(mutex_);
    started_.wait(lock, [&] { return stopping_ || part.startReady; });
    if (stopping_ || failure_) return;
    start = part.start;
  }
  if (start == from) return;
  // Again from the right state, until the states meet.
  ByteBuffer& redone = part.redone;
  redone.clear();
  const std::size_t count =
      writer.ExportPart(lines, part.linesBefore, start, redone, nullptr, 0, &marks);
  // Where the states met the guessed bytes go on; else the part is all new.
  if (count <= marks.size() && marks[count - 1].state == writer.StateBetweenLines()) {
    redone.append(part.out.view().substr(marks[count - 1].end));
  } else {
    part.end = writer.StateBetweenLines();
    part.stuck = true;
  }
  part.out.swap(redone);
  const std::lock_guard lock(mutex_);
  linesRedone_ += count;
  ++partsRedone_;
  mostLinesRedone_ = std::max<std::uint64_t>(mostLinesRedone_, count);
}

}  // namespace corvane
