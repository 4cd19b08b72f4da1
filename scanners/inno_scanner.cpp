/*
 * Splits installer script lines into tokens and tells known words from plain identifiers through a
 * hash table of chained entries. The constructor fills the table from three word lists, then maps
 * first characters to rules. A word goes through IdentifierRule to LookUp, which hashes it, walks
 * one chain and leaves the word's length in wordLength_ for the rule to step over. Some rules
 * first check what stands before the token and fall back to a one-character token when the place
 * is wrong.
 */
#include "scanners/inno_scanner.h"

#include "core/errors.h"
#include "core/keyword_table.h"

namespace corvane {

namespace {

constexpr std::string_view kFilter = "Inno Setup Script Files (*.iss)|*.iss";

using T = TInnoScanner;
// Rows stand in the order of Kind. KeyIfColon needs no attribute because IdentifierRule turns it
// into Keyword or Parameter before the token is finished.
constexpr T::KindRow kKinds[] = {
    {"Comment", &T::CommentAttri},
    {"Constant", &T::ConstantAttri},
    {"Identifier", &T::IdentifierAttri},
    {"Keyword", &T::KeyAttri},
    {"KeyIfColon", nullptr},
    {"EndOfLine", nullptr},
    {"Number", &T::NumberAttri},
    {"Parameter", &T::ParameterAttri},
    {"Section", &T::SectionAttri},
    {"Space", &T::SpaceAttri},
    {"String", &T::StringAttri},
    {"Symbol", &T::SymbolAttri},
    {"OtherChar", &T::IdentifierAttri},
    {"Directive", &T::DirectiveAttri},
};
static_assert(std::size(kKinds) == T::Directive + 1);

constexpr int kHashSize = 512;

// Directive and parameter names of the sections.
constexpr std::string_view kKeywords =
    "AdminPrivilegesRequired,AllowNoIcons,AllowRootDirectory,AllowUNCPath,AlwaysRestart,"
    "AlwaysShowComponentsList,AlwaysShowDirOnReadyPage,AlwaysShowGroupOnReadyPage,"
    "AlwaysUsePersonalGroup,AppCopyright,AppId,AppMutex,AppName,AppPublisher,AppPublisherURL,"
    "AppSupportURL,AppUpdatesURL,AppVerName,AppVersion,Attribs,BackColor,BackColor2,"
    "BackColorDirection,BackSolid,Bits,ChangesAssociations,Check,CodeFile,Comment,Components,"
    "Compression,CompressLevel,CopyMode,CreateAppDir,CreateUninstallRegKey,DefaultDirName,"
    "DefaultGroupName,DefaultUserInfoName,DefaultUserInfoOrg,Description,DestDir,DestName,"
    "DirExistsWarning,DisableAppendDir,DisableDirExistsWarning,DisableDirPage,"
    "DisableFinishedPage,DisableProgramGroupPage,DisableReadyMemo,DisableReadyPage,"
    "DisableStartupPrompt,DiskClusterSize,DiskSize,DiskSpaceMBLabel,DiskSpanning,"
    "DontMergeDuplicateFiles,EnableDirDoesntExistWarning,ExtraDiskSpaceRequired,Filename,Flags,"
    "FlatComponentsList,FontInstall,GroupDescription,HotKey,IconFilename,IconIndex,"
    "InfoAfterFile,InfoBeforeFile,InstallMode,InternalCompressLevel,Keyword,LicenseFile,"
    "MessagesFile,MinVersion,Name,OnlyBelowVersion,OutputBaseFilename,OutputDir,"
    "OverwriteUninstRegEntries,Parameters,Password,PrivilegesRequired,ReserveBytes,Root,"
    "RunOnceId,Section,ShowComponentSizes,Source,SourceDir,StatusMsg,Subkey,Tasks,Type,Types,"
    "UninstallDisplayIcon,UninstallDisplayName,UninstallFilesDir,UninstallLogMode,"
    "UninstallRestartComputer,UninstallStyle,Uninstallable,UpdateUninstallLogAppName,"
    "UsePreviousAppDir,UsePreviousGroup,UsePreviousTasks,UsePreviousSetupType,"
    "UsePreviousUserInfo,UserInfoPage,UseSetupLdr,ValueData,ValueName,ValueType,"
    "WindowResizable,WindowShowCaption,WindowStartMaximized,WindowVisible,"
    "WizardImageBackColor,WizardImageFile,WizardSmallImageBackColor,WizardSmallImageFile,"
    "WizardStyle,WorkingDir";

// Registry roots and flag words.
constexpr std::string_view kParameters =
    "HKCC,HKCR,HKCU,HKLM,HKU,alwaysoverwrite,alwaysskipifsameorolder,append,binary,classic,"
    "closeonexit,comparetimestamp,confirmoverwrite,createkeyifdoesntexist,"
    "createonlyiffileexists,createvalueifdoesntexist,deleteafterinstall,deletekey,"
    "deletevalue,dirifempty,dontcloseonexit,dontcreatekey,disablenouninstallwarning,dword,"
    "exclusive,expandsz,external,files,filesandordirs,fixed,fontisnttruetype,ignoreversion,"
    "iscustom,isreadme,modern,multisz,new,noerror,none,normal,nowait,onlyifdestfileexists,"
    "onlyifdoesntexist,onlyifnewer,overwrite,overwritereadonly,postinstall,"
    "preservestringtype,promptifolder,regserver,regtypelib,restart,restartreplace,"
    "runmaximized,runminimized,sharedfile,shellexec,showcheckbox,skipifnotsilent,"
    "skipifsilent,silent,skipifdoesntexist,skipifsourcedoesntexist,unchecked,"
    "uninsalwaysuninstall,uninsclearvalue,uninsdeleteentry,uninsdeletekey,"
    "uninsdeletekeyifempty,uninsdeletesection,uninsdeletesectionifempty,uninsdeletevalue,"
    "uninsneveruninstall,useapppaths,verysilent,waituntilidle";

// A keyword before a colon, a flag word elsewhere.
constexpr std::string_view kKeyIfColon = "string";

constexpr CharTable kIdentChars = MakeCharTable("0-9A-Za-z_");

// Hashing and the comparison in LookUp both go through these weights, so words that compare equal
// there also share a chain. Changing only one of the two would make lookups miss.
constexpr WeightTable kWeights = LetterWeights(2, 2, {{'_', 1}});

inline std::uint16_t WeightOf(char c) {
  return kWeights[static_cast<unsigned char>(c)];
}

// Folds ASCII letters only; other bytes must match exactly, whatever the locale.
bool SameTextIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
    if (x != y) return false;
  }
  return true;
}

}  // namespace

// --- Keyword entry and list ---

TKeywordEntry::TKeywordEntry(std::string_view keyword, int kind)
    : length(static_cast<int>(keyword.size())), keyword(keyword), kind(kind) {}

// Deleting next runs this destructor again for the following entry, so the recursion is as deep as
// the chain is long.
TKeywordEntry::~TKeywordEntry() {
  delete next;
}

// Walks the chain recursively, each call returning the head of the part it handled. Adding length
// 5 to a chain of lengths 4 and 6 passes the 4, goes in before the 6 and comes back as the 4's new
// next. Stopping at the first longer entry cannot miss a duplicate, since equal words have equal
// length and stand before it. The entry must be a single one: its own next is overwritten when it
// goes in front of another.
TKeywordEntry* TKeywordEntry::Attach(TKeywordEntry* entry) {
  if (entry == nullptr) return this;
  if (SameTextIgnoringCase(keyword, entry->keyword))
    throw Error(Format("Keyword \"%s\" already in list", {keyword}));
  if (entry->length < length) {
    entry->next = this;
    return entry;
  }
  // The recursive call throws before anything changes, so the chain stays
  // intact when a duplicate is found further on.
  next = next != nullptr ? next->Attach(entry) : entry;
  return this;
}

void TKeywordList::AttachAt(int index, std::unique_ptr<TKeywordEntry> entry) {
  if (index < 0) throw Error("List index out of bounds");
  const auto slot = static_cast<std::size_t>(index);
  // New slots below the index stay null: index 5 on an empty list gives a count of 6 with one
  // chain.
  if (slot >= heads_.size()) heads_.resize(slot + 1, nullptr);
  TKeywordEntry* head = heads_[slot];
  // The entry is released only after Attach has returned. If Attach throws on a duplicate, the
  // slot keeps its old head and the unique_ptr still frees the entry.
  heads_[slot] = head != nullptr ? head->Attach(entry.get()) : entry.get();
  entry.release();
}

void TKeywordList::Clear() {
  for (TKeywordEntry* head : heads_) delete head;
  // Emptying the vector drops the dangling heads, so the destructor can call Clear again without a
  // double delete.
  heads_.clear();
}

// Any character outside wordChars separates words, and runs of separators give no empty words:
// "A,,B" calls add twice. The views passed to add point into text, so a callback that keeps a word
// has to copy it, as TKeywordEntry does.
void SplitKeywordList(int kind, std::string_view text, const CharSet& wordChars,
                      const std::function<void(std::string_view, int)>& add) {
  if (!add || text.empty()) return;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && !wordChars.test(static_cast<unsigned char>(text[i]))) ++i;
    const std::size_t start = i;
    while (i < text.size() && wordChars.test(static_cast<unsigned char>(text[i]))) ++i;
    if (i > start) add(text.substr(start, i - start), kind);
  }
}

// --- Scanner ---

TInnoScanner::TInnoScanner() {
  CommentAttri = AddAttribute("Comment", clGray, fsItalic);
  IdentifierAttri = AddAttribute("Identifier");
  InvalidAttri = AddAttribute("Illegal char");
  KeyAttri = AddAttribute("Reserved word", clNavy, fsBold);
  NumberAttri = AddAttribute("Number", clMaroon);
  SpaceAttri = AddAttribute("Space");
  StringAttri = AddAttribute("String", clBlue);
  ConstantAttri = AddAttribute("Constant", clTeal, fsBold | fsItalic);
  SymbolAttri = AddAttribute("Symbol");
  ParameterAttri = AddAttribute("Preprocessor", clOlive, fsBold);
  SectionAttri = AddAttribute("Section", clTeal, fsBold);
  DirectiveAttri = AddAttribute("Directive", clRed);
  ConnectAttributes();

  const auto add = [this](std::string_view word, int kind) { AddKeyword(word, kind); };
  // Must come before the lists are split, because IdentifierChars() supplies the word characters
  // used for splitting.
  SetIdentifierChars(kIdentChars);
  // A word repeated within or across the three lists hashes to the same chain, and Attach then
  // throws out of this constructor.
  SplitKeywordList(Keyword, kKeywords, IdentifierChars(), add);
  SplitKeywordList(Parameter, kParameters, IdentifierChars(), add);
  SplitKeywordList(KeyIfColon, kKeyIfColon, IdentifierChars(), add);

  SetKinds(kKinds);
  SetRoles({CommentAttri, IdentifierAttri, KeyAttri, StringAttri, SpaceAttri, SymbolAttri});
  Dispatch()
      .Fill(&T::UnknownRule)
      .LineAndBlanks()
      .On("\"", &T::StringRule)
      .On("#", &T::DirectiveRule)
      .On("(),:", &T::SymbolRule)
      .On('0', '9', &T::NumberRule)
      .On(";", &T::CommentRule)
      .On("=", &T::ValueRule)
      .On('A', 'Z', &T::IdentifierRule)
      .On('a', 'z', &T::IdentifierRule)
      .On("_", &T::IdentifierRule)
      .On("[", &T::SectionRule)
      .On("{", &T::ConstantRule);
  SetDefaultFilter(std::string(kFilter));
}

// Uses the same formula as HashWord and must be kept in step with it, or stored words would sit in
// chains that LookUp never visits.
void TInnoScanner::AddKeyword(std::string_view word, int kind) {
  std::uint32_t h = 0;
  for (char c : word) h = h * 7u + WeightOf(c);
  const int hash = static_cast<int>(h % kHashSize);
  keywords_.AttachAt(hash, std::make_unique<TKeywordEntry>(word, kind));
}

// Reads up to the first character that is not an identifier character, so the text needs such an
// end, for instance its terminating null. Two characters of weights a and b hash to (7a + b) %
// 512. Longer words may wrap in 32 bits, which is harmless because AddKeyword wraps the same way.
// With no word at text, both hash and length are 0.
int TInnoScanner::HashWord(const char* text, std::size_t* length) {
  std::uint32_t h = 0;
  std::size_t n = 0;
  while (In(kIdentChars, text[n])) {
    h = h * 7u + WeightOf(text[n]);
    ++n;
  }
  if (length != nullptr) *length = n;
  return static_cast<int>(h % kHashSize);
}

TInnoScanner::Kind TInnoScanner::LookUp() {
  const int hash = HashWord(line_ + pos_, &wordLength_);
  const int length = static_cast<int>(wordLength_);
  for (const TKeywordEntry* e = keywords_.HeadAt(hash); e != nullptr; e = e->next) {
    // Chains ascend in length, so for a five-letter word shorter entries are skipped and the first
    // six-letter one ends the search.
    if (e->length > length) break;
    if (e->length < length) continue;
    int i = 0;
    while (i < length && WeightOf(e->keyword[static_cast<std::size_t>(i)]) ==
                             WeightOf(line_[pos_ + static_cast<std::size_t>(i)]))
      ++i;
    if (i == length) return static_cast<Kind>(e->kind);
  }
  return Identifier;
}

// Measures from tokenPos_, not pos_, so the answer does not change while a rule advances.
bool TInnoScanner::OnlyBlanksBefore() const {
  for (std::size_t i = 0; i < tokenPos_; ++i)
    if (static_cast<unsigned char>(line_[i]) > 32) return false;
  return true;
}

void TInnoScanner::RunToLineEnd() {
  SkipToLineEnd();
}

void TInnoScanner::StringRule() {
  kind_ = String;
  ++pos_;
  while (!EndsLine(Peek())) {
    if (line_[pos_++] == '"') {
      // A doubled quote stays inside the string: "a""b" is one token of six characters. A single
      // quote ends it, and so does the line end.
      if (Peek() != '"') return;
      ++pos_;
    }
  }
}

void TInnoScanner::DirectiveRule() {
  if (!OnlyBlanksBefore()) return SymbolRule();
  kind_ = Directive;
  RunToLineEnd();
}

void TInnoScanner::SymbolRule() {
  kind_ = Symbol;
  ++pos_;
}

void TInnoScanner::NumberRule() {
  kind_ = Number;
  do ++pos_;
  while (Peek() >= '0' && Peek() <= '9');
}

void TInnoScanner::CommentRule() {
  // A semicolon after other text separates parameters, as in Name: "x"; Flags: y, so it must not
  // swallow the rest of the line.
  if (!OnlyBlanksBefore()) return UnknownRule();
  kind_ = Comment;
  RunToLineEnd();
}

// Takes the "=" and everything after it as one token: "AppName=My App" gives the keyword "AppName"
// and the string "=My App". Quotes and braces in the value therefore never reach their own rules.
void TInnoScanner::ValueRule() {
  kind_ = String;
  ++pos_;
  RunToLineEnd();
}

void TInnoScanner::IdentifierRule() {
  kind_ = LookUp();
  // Relies on the wordLength_ that LookUp has just set, so the two lines cannot be swapped.
  pos_ += wordLength_;
  // Looks ahead with a separate index, leaving the blanks for the next token. "string :" gives a
  // keyword, while "string;" or a line end gives a parameter.
  if (kind_ == KeyIfColon) {
    std::size_t i = pos_;
    while (line_[i] == ' ' || line_[i] == '\t') ++i;
    kind_ = line_[i] == ':' ? Keyword : Parameter;
  }
}

void TInnoScanner::SectionRule() {
  // Stricter than the comment and directive rules: even leading blanks turn the bracket into an
  // ordinary character.
  if (pos_ != 0) return UnknownRule();
  kind_ = Section;
  ++pos_;
  while (!EndsLine(Peek())) {
    if (line_[pos_++] == ']') break;
  }
}

// Finds the matching closing brace by counting depth. In "{a{b}}" the depth goes 1, 2, 1, 0 and
// all six characters form one token. A doubled brace at the very start is a token of its own, and
// a constant left open stops at the line end.
void TInnoScanner::ConstantRule() {
  if (Peek(1) == '{') {
    kind_ = OtherChar;
    pos_ += 2;
    return;
  }
  kind_ = Constant;
  int depth = 1;
  std::size_t lastOpen = 0;
  bool counted = false;  // no opening brace after the first one yet
  for (;;) {
    ++pos_;
    const char c = Peek();
    if (c == '{') {
      if (counted && pos_ == lastOpen + 1) {
        --depth;  // "{{" inside a constant stands for a literal brace
      } else {
        ++depth;
        lastOpen = pos_;
        counted = true;
      }
    } else if (c == '}') {
      if (--depth == 0) {
        ++pos_;
        return;
      }
    } else if (static_cast<unsigned char>(c) >= 0x80) {
      // Trailing bytes of a multibyte character are stepped over so that none is tested as a
      // brace; the next ++pos_ reaches the following character.
      pos_ += CharLengthAt(pos_) - 1;  // onto the character's last byte
    }
    if (EndsLine(Peek())) return;
  }
}

void TInnoScanner::UnknownRule() {
  kind_ = OtherChar;
  ++pos_;
}

}  // namespace corvane
