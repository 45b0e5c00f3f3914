#include "fuzz_checks.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>

#include "codecs/codecs.h"
#include "codecs/cp437.h"
#include "convert/convert.h"
#include "convert/statuses.h"
#include "formats/hot_keys.h"
#include "formats/language_file.h"
#include "formats/prompt_record.h"
#include "test_support.h"

namespace {

// Every name a check creates; anything else in the directory is left over.
const std::vector<std::string> kKnownNames = {"A.DAT",     "A.RAL",     "B.DAT",     "B.RAL",     "C.DAT",
                                              "C.RAL",     "A.DAT.BAK", "A.RAL.BAK", "B.DAT.BAK", "B.RAL.BAK",
                                              "C.DAT.BAK", "C.RAL.BAK"};
// Beyond 999, so that prompt numbers of four digits come back too.
constexpr size_t kMostConformingPrompts = 2000;

// The scratch directory, made on first use and removed when the process ends.
struct FuzzScratch {
  std::string directory;
  ~FuzzScratch() { RemoveTree(directory); }
};

// A new private directory: under TMPDIR when set, else in memory under
// /dev/shm when it can be written, so that the many syncs cost nothing.
std::string NewScratchDirectory() {
  const char* base = getenv("TMPDIR");
  std::string root = base != nullptr && *base != '\0' ? base
                     : access("/dev/shm", W_OK) == 0 ? "/dev/shm"
                                                     : "/tmp";
  std::string pattern = root + "/leximill-fuzz-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) std::abort();
  return pattern;
}

std::string Path(const std::string& name) {
  static const FuzzScratch scratch{NewScratchDirectory()};
  return scratch.directory + "/" + name;
}

// Empties the scratch directory, temporary files left by a failed check too.
void ClearScratch() {
  const std::string directory = Path("");
  for (const std::string& name : ListDirectory(directory)) unlink((directory + name).c_str());
}

// "" when the directory holds only names the checks create.
std::string LeftOverFiles() {
  for (const std::string& name : ListDirectory(Path(""))) {
    bool known = false;
    for (const std::string& knownName : kKnownNames) known = known || name == knownName;
    if (!known) return "left behind: " + name;
  }
  return "";
}

unsigned ByteAt(std::string_view bytes, size_t position) {
  return static_cast<unsigned char>(bytes[position]);
}

// Whether the records, in the writer's layout, fit the 16-bit offsets.
bool FitsTheFormat(const std::vector<std::string>& records) {
  size_t position = 2 * records.size() + 2 + kSignatureBlockSize;
  for (const std::string& record : records) {
    if (position > kHighestRecordStart) return false;
    position += record.size();
  }
  return position <= kLongestLanguageFile;
}

// Whether a record of prompt `prompt` has the form its hot keys ask for.
bool RecordConforms(size_t prompt, const std::string& record) {
  if (record.empty() || record.size() > kLongestRecord) return false;
  const size_t keys = static_cast<size_t>(ExpectedKeys(static_cast<uint16_t>(prompt)));
  if (keys == 0) return record.size() == 1 || record.back() != kKeyMarker;
  if (record.size() < keys + 3 || record[keys + 1] != ' ' || record.back() != kKeyMarker) return false;
  for (size_t at = 1; at <= keys; ++at) {
    if (record[at] == ' ' || record[at] == kFillerChar) return false;
  }
  return true;
}

// "" when the language file `name` splits into `records`.
std::string RecordsDiffer(const std::string& name, const std::vector<std::string>& records) {
  std::vector<std::string> back;
  if (!SplitLanguageFile(ReadWholeFile(Path(name)), back)) return name + " is not a language file";
  if (back.size() != records.size()) return name + " has " + std::to_string(back.size()) + " prompts";
  for (size_t index = 0; index < records.size(); ++index) {
    if (back[index] != records[index]) return name + ": prompt " + std::to_string(index + 1) + " differs";
  }
  return "";
}

std::string StatusText(const char* what, const ConversionResult& result) {
  return std::string(what) + " gave status " + std::to_string(result.code) + " for " + result.name;
}

// Decompiles A.RAL, which holds `records`, compiles its text form back and
// decompiles that: the records and the text form must come back unchanged.
std::string RoundTrip(const std::vector<std::string>& records) {
  RecordingReporter reporter;
  ConversionResult result = Decompile(Path("A.RAL"), Path("B.DAT"), reporter);
  if (result.code != 0) return StatusText("round trip: decompile", result);
  result = Compile(Path("B.DAT"), Path("B.RAL"), reporter);
  if (result.code != 0) return StatusText("round trip: compile", result);
  std::string flaw = RecordsDiffer("B.RAL", records);
  if (!flaw.empty()) return "round trip: " + flaw;
  result = Decompile(Path("B.RAL"), Path("C.DAT"), reporter);
  if (result.code != 0) return StatusText("round trip: second decompile", result);
  if (ReadWholeFile(Path("C.DAT")) != ReadWholeFile(Path("B.DAT"))) return "round trip: text form changed";
  return "";
}

// "" when the target still holds what it held before a refused conversion,
// and the report names the file that was refused.
std::string RefusalFlaw(const ConversionResult& result, const std::string& blamed,
                        const std::string& target) {
  if (result.name != Path(blamed)) return StatusText("refusal names the wrong file:", result);
  if (ReadWholeFile(Path(target)) != kPrevious) return "refusal changed " + target;
  return "";
}

// A byte stream that gives 0 once it is used up.
struct ByteStream {
  std::string_view bytes;
  size_t position = 0;
};

unsigned NextByte(ByteStream& stream) {
  return stream.position < stream.bytes.size() ? ByteAt(stream.bytes, stream.position++) : 0;
}

// A conforming record of prompt `prompt` drawn from the stream: colour, keys
// (a blank or filler drawn becomes "K"), text of a drawn length up to what
// the record allows. Once the stream is used up, the shortest such record.
std::string DrawRecord(ByteStream& stream, size_t prompt) {
  const size_t keys = static_cast<size_t>(ExpectedKeys(static_cast<uint16_t>(prompt)));
  const bool drawn = stream.position < stream.bytes.size();
  std::string record(1, drawn ? static_cast<char>(NextByte(stream)) : '\x07');
  for (size_t at = 0; at < keys; ++at) {
    char key = drawn ? static_cast<char>(NextByte(stream)) : 'K';
    record += key == ' ' || key == kFillerChar ? 'K' : key;
  }
  if (keys > 0) record += ' ';
  const size_t room = kLongestRecord - record.size() - (keys > 0 ? 1 : 0);
  const size_t length = drawn ? NextByte(stream) % (room + 1) : 0;
  std::string text;
  for (size_t at = 0; at < length; ++at) text += static_cast<char>(NextByte(stream));
  if (keys == 0 && !text.empty() && text.back() == kKeyMarker) text.back() = 'x';
  record += text;
  if (keys > 0) record += kKeyMarker;
  return record;
}

// "" when the reader, on the bytes in memory, agrees with the independent
// split: it refuses exactly the files whose index does not describe them,
// and otherwise delivers the first 255 bytes of every record.
std::string ReaderDisagrees(std::string_view bytes) {
  std::vector<std::string> expected;
  const bool splits = SplitLanguageFile(bytes, expected);
  LanguageReader reader;
  std::string fault;
  bool ok = ReadFileHead(bytes, reader, fault);
  std::string_view record;
  for (size_t index = 0; ok && index < reader.promptCount; ++index) {
    ok = ReadRecord(reader, record, fault);
    if (ok && index < expected.size() && record != expected[index].substr(0, kLongestRecord)) {
      return "reader: prompt " + std::to_string(index + 1) + " differs";
    }
  }
  if (ok != splits) return ok ? "reader took a file whose index does not describe it" : "reader refused a good file";
  if (!ok && fault.empty()) return "reader refused a file without saying why";
  return "";
}

}  // namespace

std::vector<std::string> ConformingRecords(std::string_view bytes) {
  ByteStream stream{bytes};
  const unsigned low = NextByte(stream);
  const size_t count = (low | NextByte(stream) << 8) % (kMostConformingPrompts + 1);
  std::vector<std::string> records;
  for (size_t prompt = 1; prompt <= count; ++prompt) records.push_back(DrawRecord(stream, prompt));
  while (!FitsTheFormat(records)) records.pop_back();
  return records;
}

bool MeetsRoundTripConditions(const std::vector<std::string>& records) {
  if (records.size() > kMostConformingPrompts || !FitsTheFormat(records)) return false;
  for (size_t index = 0; index < records.size(); ++index) {
    if (!RecordConforms(index + 1, records[index])) return false;
  }
  return true;
}

std::string CheckDecompile(std::string_view bytes) {
  std::string flaw = ReaderDisagrees(bytes);
  if (!flaw.empty()) return flaw;
  ClearScratch();
  WriteWholeFile(Path("A.RAL"), std::string(bytes));
  WriteWholeFile(Path("A.DAT"), kPrevious);
  RecordingReporter reporter;
  const ConversionResult result = Decompile(Path("A.RAL"), Path("A.DAT"), reporter);
  std::vector<std::string> records;
  if (result.code == kCorruptLanguageFile) {
    flaw = RefusalFlaw(result, "A.RAL", "A.DAT");
  } else if (result.code != 0 || !result.name.empty()) {
    flaw = StatusText("decompile", result);
  } else if (!SplitLanguageFile(bytes, records)) {
    flaw = "decompiled a file whose index does not describe it";
  } else {
    flaw = TextFormFlaw(ReadWholeFile(Path("A.DAT")), records.size());
    if (flaw.empty() && MeetsRoundTripConditions(records)) flaw = RoundTrip(records);
  }
  return flaw.empty() ? LeftOverFiles() : flaw;
}

// "" when `variant`, the text form written another way, compiles as the
// text form itself did: the same status, and the same language file.
std::string VariantAgrees(const std::string& what, const std::string& variant, const ConversionResult& result,
                          const std::string& compiled) {
  WriteWholeFile(Path("C.DAT"), variant);
  WriteWholeFile(Path("C.RAL"), kPrevious);
  RecordingReporter reporter;
  const ConversionResult again = Compile(Path("C.DAT"), Path("C.RAL"), reporter);
  if (again.code != result.code) {
    return what + ": status " + std::to_string(again.code) + ", not " + std::to_string(result.code);
  }
  if (ReadWholeFile(Path("C.RAL")) != (result.code == 0 ? compiled : kPrevious)) return what + ": language file differs";
  return "";
}

// "" when the text form compiles alike with LF line ends for its CR LF, and
// converted from CP437 to UTF-8, wherever these are the same text form.
std::string VariantsAgree(std::string_view bytes, const ConversionResult& result) {
  const std::string compiled = ReadWholeFile(Path("A.RAL"));
  // What comes before a 0x1A is read as lines; after it, only prompt lines
  // are looked for, which are ASCII.
  const std::string_view read = bytes.substr(0, bytes.find('\x1A'));
  bool loneReturn = false;
  std::string lineFeeds;
  for (size_t at = 0; at < bytes.size(); ++at) {
    if (bytes[at] == '\r' && (at + 1 == bytes.size() || bytes[at + 1] != '\n')) loneReturn = true;
    if (bytes[at] != '\r' || at + 1 == bytes.size() || bytes[at + 1] != '\n') lineFeeds += bytes[at];
  }
  // A lone CR ends a line too; replacing CR LF would join it to the next.
  if (!loneReturn && lineFeeds.size() != bytes.size()) {
    std::string flaw = VariantAgrees("LF line ends", lineFeeds, result, compiled);
    if (!flaw.empty()) return flaw;
  }
  // A text form that is read as UTF-8 or UTF-16, or may be, as UTF-8 but
  // for a few bytes, has no CP437 form of its own.
  Utf8Count count;
  CountUtf8(read, count);
  const std::string_view start = read.substr(0, 3);
  const bool marked = start == "\xEF\xBB\xBF" || start.substr(0, 2) == "\xFF\xFE" || start.substr(0, 2) == "\xFE\xFF";
  const bool mayBeUtf8 = count.multibyte > 0 && count.fillers == 0 && uint64_t{count.invalid} * 8 <= count.multibyte;
  if (!marked && !mayBeUtf8) return VariantAgrees("UTF-8", IconvCp437ToUtf8(std::string(bytes)), result, compiled);
  return "";
}

std::string CheckCompile(std::string_view bytes) {
  ClearScratch();
  WriteWholeFile(Path("A.DAT"), std::string(bytes));
  WriteWholeFile(Path("A.RAL"), kPrevious);
  RecordingReporter reporter;
  const ConversionResult result = Compile(Path("A.DAT"), Path("A.RAL"), reporter);
  std::string flaw;
  std::vector<std::string> records;
  if (result.code == kMalformedTextForm) {
    flaw = RefusalFlaw(result, "A.DAT", "A.RAL");
  } else if (result.code == kLanguageFileTooLarge) {
    flaw = RefusalFlaw(result, "A.RAL", "A.RAL");
  } else if (result.code != 0 || !result.name.empty()) {
    flaw = StatusText("compile", result);
  } else if (!SplitLanguageFile(ReadWholeFile(Path("A.RAL")), records)) {
    flaw = "compiled a file that does not read back";
  } else {
    for (size_t index = 0; index < records.size() && flaw.empty(); ++index) {
      if (records[index].empty() || records[index].size() > kLongestRecord) {
        flaw = "compiled prompt " + std::to_string(index + 1) + " has " +
               std::to_string(records[index].size()) + " bytes";
      }
    }
    if (flaw.empty() && MeetsRoundTripConditions(records)) {
      flaw = RoundTrip(records);
      if (flaw.empty() && ReadWholeFile(Path("B.RAL")) != ReadWholeFile(Path("A.RAL"))) {
        flaw = "round trip: language file changed";
      }
    }
  }
  if (flaw.empty()) flaw = VariantsAgree(bytes, result);
  return flaw.empty() ? LeftOverFiles() : flaw;
}

std::string CheckRoundTrip(std::string_view bytes) {
  // The first byte picks what stands between index and records: the
  // writer's signature block, or up to 127 other bytes, which the reader
  // must skip just the same.
  const unsigned gap = bytes.empty() ? 0 : ByteAt(bytes, 0);
  const std::vector<std::string> records = ConformingRecords(bytes.substr(bytes.empty() ? 0 : 1));
  if (!MeetsRoundTripConditions(records)) return "drawn records do not conform";
  ClearScratch();
  const std::string signature = gap < 128 ? kSignature : std::string(gap - 128, '\xFF');
  WriteWholeFile(Path("A.RAL"), BuildLanguageFile(records, signature));
  std::string flaw = RoundTrip(records);
  if (flaw.empty() && ReadWholeFile(Path("B.RAL")) != BuildLanguageFile(records)) {
    flaw = "round trip: language file not in the writer's layout";
  }
  return flaw.empty() ? LeftOverFiles() : flaw;
}
