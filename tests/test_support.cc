/*
 * Supplies what the tests compare against: golden files, directory trees, language files, text
 * forms and code page conversions. A Files map stands for a tree in both directions: CreateFiles
 * turns its marker strings into directories, links, fifos and devices, and Snapshot reads a tree
 * back into the same markers, so that Difference can compare two trees as plain strings.
 * BuildLanguageFile and SplitLanguageFile are each other's inverse through Encode and SlotOffset,
 * while KeyedRecords and KeyedTextForm give the same prompts in binary and in text. The golden
 * constants are read before main starts, and a missing one ends the process there.
 */
#include "test_support.h"

#include <dirent.h>
#include <iconv.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>

#include "formats/hot_keys.h"

#ifndef LEXIMILL_GOLDEN
#error "LEXIMILL_GOLDEN must name the directory of the golden files"
#endif

std::string Golden(const std::string& name) {
  const std::string bytes = ReadWholeFile(std::string(LEXIMILL_GOLDEN) + "/" + name);
  if (bytes == "<missing>") std::abort();  // a suite without its golden files proves nothing
  return bytes;
}

// The order of initialisation between source files is unspecified, so a global elsewhere must not
// be built from these constants.
const std::string kBanner = Golden("banner.txt");

const std::string kUsage = Golden("usage.txt");

const std::string kSignature = Golden("signature.bin");

const std::string kPrevious = "the previous file, which must survive";

const std::string kDirectory = "<directory>";
const std::string kFifo = "<fifo>";
const std::string kDevice = "<device>";

namespace {

const std::string kSymbolicLinkMark = "<symbolic link to ";
const std::string kHardLinkMark = "<hard link to ";

// The name that `content` holds after `mark`, or "" when it is no such marker.
std::string Marked(const std::string& content, const std::string& mark) {
  // Empty content fails the prefix test, so back() is not reached for it.
  if (content.rfind(mark, 0) != 0 || content.back() != '>') return "";
  // "<hard link to A.RAL>" has 20 characters and its mark 14, which leaves 20 - 14 - 1 = 5 for
  // "A.RAL".
  return content.substr(mark.size(), content.size() - mark.size() - 1);
}

}  // namespace

std::string SymbolicLink(const std::string& target) { return kSymbolicLinkMark + target + ">"; }

// Works on a copy, so the caller's map stays as it was; a name already there gets the new content.
Files Plus(Files files, const std::string& name, const std::string& content) {
  files[name] = content;
  return files;
}

std::string HardLink(const std::string& name) { return kHardLinkMark + name + ">"; }

std::string ErrorReport(const std::string& name) {
  static const std::string golden = Golden("error-report.txt");  // the report for ENGLISH.RAL
  const std::string example = "ENGLISH.RAL";
  std::string report = golden;
  // The golden text must contain the example name: with find at npos, replace throws.
  return report.replace(report.find(example), example.size(), name);
}

std::string SummaryLine(const std::string& name, int count) {
  return "Created " + name + " with " + std::to_string(count) + " language-prompts.\r\n";
}

std::string MakeScratchDirectory(const std::string& place) {
  const char* base = getenv("TMPDIR");
  // An explicit place wins over TMPDIR, and an empty TMPDIR counts as unset. mkdtemp overwrites
  // the X's in place, which is why the pattern itself is returned as the directory's name.
  std::string pattern = (!place.empty() ? place : base != nullptr && *base ? base : "/tmp") + "/leximill-test-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) std::abort();
  return pattern;
}

void RemoveTree(const std::string& path) {
  struct stat status;
  // lstat rather than stat, so a symbolic link to a directory is unlinked itself and the tree it
  // points to is left alone.
  if (lstat(path.c_str(), &status) != 0) return;
  if (S_ISDIR(status.st_mode)) {
    // A test may have taken away the owner's permissions, without which the entries could be
    // neither listed nor removed.
    chmod(path.c_str(), 0700);
    for (const std::string& entry : ListDirectory(path)) RemoveTree(path + "/" + entry);
    rmdir(path.c_str());
  } else {
    unlink(path.c_str());
  }
}

void WriteWholeFile(const std::string& name, const std::string& bytes) {
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string ReadWholeFile(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  if (!in) return "<missing>";
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Sorted because readdir promises no order. A directory that cannot be opened gives an empty list,
// just as an empty one does.
std::vector<std::string> ListDirectory(const std::string& path) {
  std::vector<std::string> names;
  DIR* directory = opendir(path.c_str());
  if (directory == nullptr) return names;
  while (dirent* entry = readdir(directory)) {
    std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  closedir(directory);
  std::sort(names.begin(), names.end());
  return names;
}

namespace {

// Snapshot of the directory `directory`, its entries named `prefix` + name.
void SnapshotInto(const std::string& directory, const std::string& prefix, Files& files) {
  for (const std::string& name : ListDirectory(directory)) {
    const std::string path = directory + "/" + name;
    struct stat status;
    std::string& content = files[prefix + name];
    if (lstat(path.c_str(), &status) != 0) {
      content = "<gone>";
    } else if (S_ISDIR(status.st_mode)) {
      // The directory has an entry of its own, so an empty one still shows; its contents follow
      // under names such as "SUB/X.RAL".
      content = kDirectory;
      SnapshotInto(path, prefix + name + "/", files);
    } else if (S_ISLNK(status.st_mode)) {
      char target[4096];
      const ssize_t size = readlink(path.c_str(), target, sizeof target);
      // readlink adds no terminating NUL, so the length must come from its result; a failure gives
      // an empty target.
      content = SymbolicLink(std::string(target, size > 0 ? static_cast<size_t>(size) : 0));
    } else if (S_ISFIFO(status.st_mode)) {
      // Named rather than read, since opening a fifo for reading would block until a writer came.
      content = kFifo;
    } else if (S_ISCHR(status.st_mode) || S_ISBLK(status.st_mode)) {
      content = kDevice;
    } else {
      content = ReadWholeFile(path);
    }
  }
}

// Low byte first: 0x1234 is stored as 34 12. Bits above the sixteenth are dropped.
void AppendWord(std::string& bytes, unsigned value) {
  bytes += static_cast<char>(value & 0xFF);
  bytes += static_cast<char>((value >> 8) & 0xFF);
}

// The lines of a full text form that stand before its first prompt line.
constexpr size_t kHeaderLines = 24;

unsigned ByteAt(std::string_view bytes, size_t position) {
  // The cast keeps bytes from 0x80 up positive where char is signed.
  return static_cast<unsigned char>(bytes[position]);
}

// The byte offset that index slot `slot` (1-based) of the file stands for.
size_t SlotOffset(std::string_view bytes, size_t slot) {
  // The count fills bytes 0 and 1, so slot 1 is at bytes 2 and 3.
  const unsigned value = ByteAt(bytes, 2 * slot) | ByteAt(bytes, 2 * slot + 1) << 8;
  // The stored values 255 and 256 both give offset 255, and 257 gives 256.
  return value - value / 256;
}

// The inverse of SlotOffset, which leaves out stored values that are multiples of 256 above zero:
// offset 255 stays 255, 256 becomes 257 and 511 becomes 513. The largest offset that fits is
// 65280, stored as 65535; 65281 would wrap round to 1.
unsigned Encode(unsigned offset) { return (offset + (offset + offset / 256) / 256) & 0xFFFF; }

bool IsUpperHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }

}  // namespace

Files Snapshot(const std::string& directory) {
  Files files;
  SnapshotInto(directory, "", files);
  return files;
}

// Parents are not made, so a directory needs its own entry, met before those of the files in it. A
// false result means that a fifo, device or link could not be made, as happens for a device
// without the privilege mknod needs.
bool CreateFiles(const std::string& directory, const Files& files) {
  bool made = true;
  for (const auto& [name, content] : files) {
    const std::string path = directory + "/" + name;
    if (content == kDirectory) {
      mkdir(path.c_str(), 0755);
    } else if (content == kFifo) {
      // The call stands to the left of `made` so that it still runs after an earlier failure.
      made = mkfifo(path.c_str(), 0644) == 0 && made;
    } else if (content == kDevice) {
      made = mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0 && made;
    } else if (!Marked(content, kSymbolicLinkMark).empty()) {
      made = symlink(Marked(content, kSymbolicLinkMark).c_str(), path.c_str()) == 0 && made;
    } else if (Marked(content, kHardLinkMark).empty()) {
      // A hard link is passed over here; were its marker written as a file, link would later find
      // the name taken.
      WriteWholeFile(path, content);
    }
  }
  // Hard links last, once the files they name are there.
  for (const auto& [name, content] : files) {
    // The source is named from the top directory, whereas a symbolic link's target is stored just
    // as given.
    const std::string source = Marked(content, kHardLinkMark);
    if (source.empty()) continue;
    made = link((directory + "/" + source).c_str(), (directory + "/" + name).c_str()) == 0 && made;
  }
  return made;
}

// Empty when both trees agree. Otherwise the missing and different names come first, then the
// unexpected ones.
std::string Difference(const Files& expected, const Files& actual) {
  std::string report;
  for (const auto& [name, content] : expected) {
    auto found = actual.find(name);
    if (found == actual.end()) {
      report += "missing " + name + "; ";
    } else if (found->second != content) {
      report += "different " + name + "; ";
    }
  }
  for (const auto& [name, content] : actual) {
    if (expected.count(name) == 0) report += "unexpected " + name + "; ";
  }
  return report;
}

std::string BuildLanguageFile(const std::vector<std::string>& records,
                              const std::string& signature) {
  std::string bytes;
  AppendWord(bytes, static_cast<unsigned>(records.size()));
  // The records start after the count, the index and the signature: with two records and a 10-byte
  // signature, at 2 * 2 + 2 + 10 = 16. If the first has 5 bytes, the second slot stands for 21.
  unsigned offset = static_cast<unsigned>(2 * records.size() + 2 + signature.size());
  for (const std::string& record : records) {
    AppendWord(bytes, Encode(offset));
    offset += static_cast<unsigned>(record.size());
  }
  bytes += signature;
  for (const std::string& record : records) bytes += record;
  return bytes;
}

// Anything between the index and the first record, such as the signature, is in no record. After a
// false result `records` may hold those split before the bad slot.
bool SplitLanguageFile(std::string_view bytes, std::vector<std::string>& records) {
  records.clear();
  if (bytes.size() < 2 || bytes.size() > 65535) return false;
  const size_t count = ByteAt(bytes, 0) | ByteAt(bytes, 1) << 8;
  // The whole index must be there before SlotOffset reads from it.
  if (bytes.size() < 2 * count + 2) return false;
  for (size_t prompt = 1; prompt <= count; ++prompt) {
    const size_t start = SlotOffset(bytes, prompt);
    // No slot follows the last one, so its record runs to the end of the file.
    const size_t end = prompt < count ? SlotOffset(bytes, prompt + 1) : bytes.size();
    // Equal offsets pass and give an empty record; only a backward step or an end beyond the file
    // is refused.
    if (start > end || end > bytes.size()) return false;
    records.emplace_back(bytes.substr(start, end - start));
  }
  return true;
}

std::string Progress(int upTo, int count) {
  std::string text;
  for (int current = 1; current <= upTo; ++current) {
    char line[32];
    // Each line ends in a bare CR, so the next overwrites it on a console. Step 1 of 8 gives
    // 12.50, padded to six characters.
    std::snprintf(line, sizeof line, "Progress : %6.2f%%\r", current * 100.0 / count);
    text += line;
  }
  return text;
}

std::string NumberColumn(size_t prompt) {
  std::string digits = std::to_string(prompt);
  // 7 becomes "007" and 1000 stays as it is; the test keeps the unsigned subtraction from wrapping
  // for longer numbers.
  return std::string(digits.size() < 3 ? 3 - digits.size() : 0, '0') + digits;
}

std::string IconvCp437ToUtf8(const std::string& cp437) {
  iconv_t converter = iconv_open("UTF-8", "CP437");
  if (converter == reinterpret_cast<iconv_t>(-1)) std::abort();
  std::string in = cp437;
  // Ample room, as a CP437 character takes at most three bytes in UTF-8.
  std::string out(4 * in.size() + 4, '\0');
  char* from = in.data();
  char* to = out.data();
  size_t fromLeft = in.size();
  size_t toLeft = out.size();
  if (iconv(converter, &from, &fromLeft, &to, &toLeft) == static_cast<size_t>(-1)) std::abort();
  iconv_close(converter);
  // toLeft counts the bytes iconv did not use.
  out.resize(out.size() - toLeft);
  return out;
}

namespace {

// `in` converted by iconv from `from` to `to`; false where iconv refuses.
bool Iconv(const char* from, const char* to, const std::string& in, std::string& out) {
  iconv_t converter = iconv_open(to, from);
  if (converter == reinterpret_cast<iconv_t>(-1)) std::abort();
  std::string bytes = in;
  out.assign(4 * in.size() + 4, '\0');
  char* source = bytes.data();
  char* target = out.data();
  size_t sourceLeft = bytes.size();
  size_t targetLeft = out.size();
  // The result is kept so that the converter is closed on failure too; `out` then holds what was
  // converted before the refusal.
  const bool converted = iconv(converter, &source, &sourceLeft, &target, &targetLeft) != static_cast<size_t>(-1);
  iconv_close(converter);
  out.resize(out.size() - targetLeft);
  return converted;
}

}  // namespace

// Goes character by character, so that one without a place in CP437 can be written as its code
// point while the rest convert normally: the euro sign becomes "U+20AC".
std::string IconvUtf8ToCp437(const std::string& utf8) {
  std::string out;
  for (size_t at = 0; at < utf8.size();) {
    const unsigned char lead = static_cast<unsigned char>(utf8[at]);
    if (lead < 0x80) {
      out += utf8[at++];
      continue;
    }
    // The lead byte gives the length: 0xC3 begins two bytes, 0xE2 three and 0xF0 four.
    const size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    const std::string character = utf8.substr(at, length);
    at += length;
    std::string cp437;
    if (Iconv("UTF-8", "CP437", character, cp437)) {
      out += cp437;
      continue;
    }
    std::string utf32;
    // UTF-32BE writes no byte order mark, so one character is exactly four bytes. Malformed UTF-8
    // is refused here as well and ends the process.
    if (!Iconv("UTF-8", "UTF-32BE", character, utf32) || utf32.size() != 4) std::abort();
    char codePoint[16];
    // The first byte is left out because it is zero for every Unicode code point.
    const unsigned value = static_cast<unsigned char>(utf32[1]) << 16 | static_cast<unsigned char>(utf32[2]) << 8 |
                           static_cast<unsigned char>(utf32[3]);
    std::snprintf(codePoint, sizeof codePoint, value > 0xFFFF ? "U+%06X" : "U+%04X", value);
    out += codePoint;
  }
  return out;
}

std::string TextFormHeader(int count) {
  static const std::string golden = Golden("header-650.txt");
  const std::string example = "\r\nLINES=650\r\n";
  std::string header = golden;
  // The line breaks on both sides make the match a whole line.
  return header.replace(header.find(example), example.size(), "\r\nLINES=" + std::to_string(count) + "\r\n");
}

std::vector<std::string> KeyedRecords(int count, size_t textSize) {
  std::vector<std::string> records;
  for (int prompt = 1; prompt <= count; ++prompt) {
    // The number of keys depends on the prompt's number, so records of one file differ in shape.
    const size_t keys = static_cast<size_t>(ExpectedKeys(static_cast<uint16_t>(prompt)));
    std::string record = "\x07";
    if (keys > 0) record += std::string(keys, 'K') + " ";
    record += std::string(textSize, 'x');
    // With two keys and a text size of 3 the record is 07, "KK xxx", FF; without keys it is 07 and
    // "xxx" alone.
    if (keys > 0) record += "\xFF";
    records.push_back(record);
  }
  return records;
}

std::string KeyedTextForm(int count, size_t textSize) {
  std::string text = "LINES=" + std::to_string(count) + "\r\n";
  for (int prompt = 1; prompt <= count; ++prompt) {
    const size_t keys = static_cast<size_t>(ExpectedKeys(static_cast<uint16_t>(prompt)));
    // The key field is filled up to six characters with 0xB0, so a prompt may have at most six
    // keys; more would wrap the unsigned subtraction.
    text += NumberColumn(static_cast<size_t>(prompt)) + " 07 " + std::to_string(keys) + ":" + std::string(keys, 'K') +
            std::string(6 - keys, '\xB0') + ": " + std::string(textSize, 'x') + "\r\n";
  }
  return text;
}

// Returns the first flaw found, or an empty string for a well-formed text.
std::string TextFormFlaw(const std::string& text, size_t count) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = text.find("\r\n", start);
    if (end == std::string::npos) return "text form does not end in CR LF";
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  if (lines.size() != kHeaderLines + count) return "text form has " + std::to_string(lines.size()) + " lines";
  // The line count was checked just before, so index 5 exists.
  if (lines[5] != "LINES=" + std::to_string(count)) return "text form counts " + lines[5];
  for (size_t index = 0; index < lines.size(); ++index) {
    const std::string& line = lines[index];
    // The text was split at CR LF pairs, so what this finds is a lone CR or LF, or a 0x1A.
    if (line.find_first_of("\r\n\x1A") != std::string::npos) return "line " + std::to_string(index + 1) + " is split";
    if (index < kHeaderLines) continue;
    // Index 24 is the first line after the header and gives prompt 1.
    const size_t prompt = index + 1 - kHeaderLines;
    // The length test comes first because the others read up to index 6. A good line starts like
    // "001 07 ", with upper-case hexadecimal digits.
    if (line.size() < 7 || line.compare(0, 4, NumberColumn(prompt) + " ") != 0 ||
        !IsUpperHexDigit(line[4]) || !IsUpperHexDigit(line[5]) || line[6] != ' ') {
      return "prompt line " + std::to_string(prompt) + " is malformed";
    }
  }
  return "";
}


// Every step is kept in order, but only the latest count.
void RecordingReporter::Progress(uint16_t current, uint16_t count) {
  progress.push_back(current);
  progressCount = count;
}

// A second summary would replace the first.
void RecordingReporter::Summary(const std::string& fileName, uint16_t count) {
  summaryFile = fileName;
  summaryCount = count;
}

void RecordingReporter::Report(const Diagnostic& diagnostic) { diagnostics.push_back(diagnostic); }
