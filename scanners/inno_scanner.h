// Scanner for installer scripts: section headers, directive and parameter
// names, flag words, "=" values shown as one string, brace constants, quoted
// strings, numbers, ";" comment lines and "#" preprocessor lines. Nothing is
// carried from one line to the next.
//
// Keywords are looked up in a hash-chained list built at run time from three
// comma-separated word lists (TKeywordEntry / TKeywordList).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/table_scanner.h"

namespace corvane {

// One keyword of a hash chain. An entry owns the entry after it, so freeing
// the head of a chain frees the whole chain.
class TKeywordEntry {
 public:
  TKeywordEntry(std::string_view keyword, int kind);
  virtual ~TKeywordEntry();
  TKeywordEntry(const TKeywordEntry&) = delete;
  TKeywordEntry& operator=(const TKeywordEntry&) = delete;

  // Files entry into the chain that starts at this entry and returns the
  // chain's head afterwards. Chains are kept in ascending length; entries of
  // equal length stay in insertion order. On success the chain owns entry.
  // Throws Error("Keyword \"<this keyword>\" already in list") when an entry
  // of the chain has the same keyword (letter case ignored); the chain and
  // entry are then unchanged and entry is still the caller's.
  virtual TKeywordEntry* Attach(TKeywordEntry* entry);

  TKeywordEntry* next = nullptr;  // owned
  int length;
  std::string keyword;
  int kind;
};

// A growable array of chain heads indexed by hash value; owns its chains.
class TKeywordList {
 public:
  TKeywordList() = default;
  ~TKeywordList() { Clear(); }
  TKeywordList(const TKeywordList&) = delete;
  TKeywordList& operator=(const TKeywordList&) = delete;

  int Count() const { return static_cast<int>(heads_.size()); }
  // The chain head at index; null when there is none or the index is
  // negative or not below Count().
  TKeywordEntry* HeadAt(int index) const {
    return index >= 0 && index < Count() ? heads_[static_cast<std::size_t>(index)] : nullptr;
  }
  // Files entry under index, growing the list as needed. Throws like
  // TKeywordEntry::Attach; the entry is freed then.
  void AttachAt(int index, std::unique_ptr<TKeywordEntry> entry);
  // Frees every chain and empties the list.
  void Clear();

 private:
  std::vector<TKeywordEntry*> heads_;
};

// Calls add(word, kind) for every maximal run of wordChars in text, in order.
// Does nothing when add is empty or text is empty.
void SplitKeywordList(int kind, std::string_view text, const CharSet& wordChars,
                      const std::function<void(std::string_view, int)>& add);

class TInnoScanner : public TTableScanner<TInnoScanner> {
 public:
  enum Kind : int {
    Comment,
    Constant,
    Identifier,
    Keyword,
    KeyIfColon,
    EndOfLine,
    Number,
    Parameter,
    Section,
    Space,
    String,
    Symbol,
    OtherChar,
    Directive,
  };

  TInnoScanner();

  std::string_view LanguageName() const override { return "Inno Setup script"; }

  // The scanner's keyword list (read only; for inspection).
  const TKeywordList& Keywords() const { return keywords_; }
  // Hash of the word that starts at text (0..511) and its length in bytes.
  static int HashWord(const char* text, std::size_t* length);

  TTokenAttributes* CommentAttri;
  TTokenAttributes* IdentifierAttri;
  TTokenAttributes* InvalidAttri;
  TTokenAttributes* KeyAttri;
  TTokenAttributes* NumberAttri;
  TTokenAttributes* SpaceAttri;
  TTokenAttributes* StringAttri;
  TTokenAttributes* ConstantAttri;
  TTokenAttributes* SymbolAttri;
  TTokenAttributes* ParameterAttri;
  TTokenAttributes* SectionAttri;
  TTokenAttributes* DirectiveAttri;

 private:
  void StringRule();
  void DirectiveRule();
  void SymbolRule();
  void NumberRule();
  void CommentRule();
  void ValueRule();
  void IdentifierRule();
  void SectionRule();
  void ConstantRule();
  void UnknownRule();

  void AddKeyword(std::string_view word, int kind);
  Kind LookUp();
  // True when every byte before the token start is of code 32 or less.
  bool OnlyBlanksBefore() const;
  void RunToLineEnd();

  TKeywordList keywords_;
  std::size_t wordLength_ = 0;
};

}  // namespace corvane
