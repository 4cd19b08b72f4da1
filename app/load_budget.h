// What the desktop program's pages take to hold a text, and the memory the
// process may still take, so a file that would not fit is refused before it
// is read rather than left to crash the window half way.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace corvane {

// A text as the editors hold it: a block per line, and a line longer than
// longLine cut into rows of rowLength (see the editor's LongLine/RowLength).
struct TextShape {
  std::uint64_t bytes = 0;
  std::uint64_t lines = 0;  // lines split at CR LF, LF or CR; an empty last one counts
  std::uint64_t rows = 0;   // the editor's blocks: lines, a long line by its rows
};

// Counts by bytes: no encoding has more characters than bytes.
TextShape ShapeOfText(std::string_view bytes, std::uint64_t longLine, std::uint64_t rowLength);

// Resident bytes the window takes for a text of that shape, measured on the
// offscreen platform with Qt 6.4 (bench/GUI_BIG_FILE.md): about 165 bytes a
// block on either page, 2 a character, and while the source loads the
// file's bytes and two copies of its text beside the document.
constexpr std::uint64_t kBytesPerBlock = 170;
constexpr std::uint64_t kSourceBytesPerByte = 5;
// The HTML page's characters per source byte: 1.0-1.2 measured for plain
// code, 4.6 for dense short tokens; an estimate, as the page is not made yet.
constexpr std::uint64_t kPageCharactersPerByte = 2;
constexpr std::uint64_t kPageExtraBlocks = 8;  // header, footer, generated-by line
// Address space goes ahead of resident memory: the document's tables grow
// by doubling and the heap reserves more than it touches (measured 1.5x).
constexpr std::uint64_t kAddressSpaceFactor = 2;
// Left free for everything else the window does (painting, dialogs).
constexpr std::uint64_t kReserveBytes = 64ull << 20;
// Editor positions are int: a page of more characters cannot be held.
constexpr std::uint64_t kMaxEditorCharacters = 2147483647;

struct LoadCost {
  std::uint64_t source = 0;          // resident bytes of the source page and its loading
  std::uint64_t page = 0;            // resident bytes of the HTML page
  std::uint64_t pageCharacters = 0;  // the HTML page's characters, estimated
  std::uint64_t Total() const { return source + page; }
};
LoadCost CostOfShowing(const TextShape& shape);

// What the system says about the memory the process may still take; a
// value left empty is not known (or there is no such limit).
struct MemoryFacts {
  std::optional<std::uint64_t> available = {};  // MemAvailable of /proc/meminfo
  std::optional<std::uint64_t> addressSpaceLimit = {}, addressSpaceUsed = {};  // RLIMIT_AS, VmSize
  std::optional<std::uint64_t> dataLimit = {}, dataUsed = {};    // RLIMIT_DATA, VmData
  std::optional<std::uint64_t> groupLimit = {}, groupUsed = {};  // memory.max, memory.current
};
// Reads them now; the control group's is the tightest of its own and its
// ancestors'.
MemoryFacts ReadMemoryFacts();

// The value in bytes of a "Key:   123 kB" line of /proc/meminfo or
// /proc/self/status, or nothing.
std::optional<std::uint64_t> KilobyteField(std::string_view text, std::string_view key);

// What bounds the load.
enum class MemoryLimit { None, Available, AddressSpace, Data, Group, EditorSize };

struct LoadVerdict {
  bool fits = true;
  MemoryLimit limit = MemoryLimit::None;  // the limit that refuses it
  std::uint64_t need = 0;  // in the limit's terms: bytes, or characters for EditorSize
  std::uint64_t room = 0;  // what that limit leaves
};
LoadVerdict JudgeLoad(const LoadCost& cost, const MemoryFacts& facts);

// The largest file any shape of which could fit: a file larger than this
// need not be read at all.
std::uint64_t LargestLoadable(const MemoryFacts& facts, std::uint64_t longLine);

// "812 bytes", "1.9 MB", "50.0 GB" (1024-based).
std::string DescribeBytes(std::uint64_t bytes);

// Why a file of that shape (lines unknown when not read: 0) is not shown,
// for "Cannot open file "%s". %s".
std::string RefusalReason(const TextShape& shape, bool linesKnown, const LoadVerdict& verdict);

}  // namespace corvane
