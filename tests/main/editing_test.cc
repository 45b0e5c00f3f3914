// Whole-program tests of a text form edited as sysops edit it today: the
// sample's text form, as Decompile writes it, changed the way an editor or
// a tool changes it, then compiled. Each row either compiles, status 0, to
// exactly the language file meant, or is refused, status 255, with the
// previous language file untouched and a diagnostic on the line at fault.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "convert/statuses.h"
#include "formats/language_file.h"
#include "program_runner.h"
#include "test_support.h"

#ifndef LEXIMILL_SAMPLE
#error "LEXIMILL_SAMPLE must name the sample language file"
#endif

namespace {

constexpr int kSamplePrompts = 720;
// The header's 24 lines come before the line of prompt 1.
constexpr size_t kHeaderLines = 24;

using Lines = std::vector<std::string>;

Lines SplitLines(const std::string& text) {
  Lines lines;
  size_t start = 0;
  for (size_t end = text.find("\r\n"); end != std::string::npos; end = text.find("\r\n", start)) {
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

std::string JoinLines(const Lines& lines, const std::string& end = "\r\n") {
  std::string text;
  for (const std::string& line : lines) text += line + end;
  return text;
}

// The index in the lines of prompt `prompt`'s line.
size_t LineOf(int prompt) { return kHeaderLines + static_cast<size_t>(prompt) - 1; }

// Replaces the first `from` in line `index` (from 0) with `to`.
std::string EditLine(const std::string& text, size_t index, const std::string& from, const std::string& to) {
  Lines lines = SplitLines(text);
  std::string& line = lines[index];
  const size_t at = line.find(from);
  if (at == std::string::npos) std::abort();
  line.replace(at, from.size(), to);
  return JoinLines(lines);
}

// Replaces the first `from` in the line of prompt `prompt` with `to`.
std::string EditPrompt(const std::string& text, int prompt, const std::string& from, const std::string& to) {
  return EditLine(text, LineOf(prompt), from, to);
}

// The index of the "LINES=" line.
constexpr size_t kLinesLine = 5;

std::string EveryLine(const std::string& text, const std::function<void(std::string&)>& edit) {
  Lines lines = SplitLines(text);
  for (std::string& line : lines) edit(line);
  return JoinLines(lines);
}

// Every prompt line with `edit` applied to its keys column (columns 8-15).
std::string KeysColumns(const std::string& text, const std::function<void(std::string&)>& edit) {
  Lines lines = SplitLines(text);
  for (size_t index = kHeaderLines; index < lines.size(); ++index) {
    std::string keys = lines[index].substr(7, 8);
    edit(keys);
    lines[index].replace(7, 8, keys);
  }
  return JoinLines(lines);
}

void LowerHexAfterDollars(std::string& line) {
  for (size_t at = line.find('$'); at != std::string::npos && at + 2 < line.size(); at = line.find('$', at + 1)) {
    for (size_t digit = at + 1; digit <= at + 2; ++digit) {
      if (line[digit] >= 'A' && line[digit] <= 'F') line[digit] = static_cast<char>(line[digit] + 0x20);
    }
  }
}

struct Edit {
  const char* what;
  std::function<std::string(const std::string&)> apply;
  int status;
  // For status 0: the records that differ from the sample's, by prompt.
  std::vector<std::pair<int, std::string>> changedRecords;
  // For a refusal: the diagnostics on standard error; for a compile, the
  // warnings there.
  std::string errors;
};

std::string Error(int line, int column, const std::string& message) {
  return "ENGLISH.DAT:" + std::to_string(line) + ":" + std::to_string(column) + ": error: " + message + "\n";
}

// A note on a line, or on its column `column` when that is not 0.
std::string Note(int line, const std::string& message, int column = 0) {
  const std::string place = std::to_string(line) + (column > 0 ? ":" + std::to_string(column) : std::string());
  return "ENGLISH.DAT:" + place + ": note: " + message + "\n";
}

const std::string kUtf8Note = Note(12, "the file is read as UTF-8, since it is valid UTF-8 throughout");

std::vector<Edit> Edits() {
  const std::string sixteen = "\xB0\xB0\xB0\xB0\xB0\xB0";
  return {
      {"as Decompile wrote it", [](const std::string& text) { return text; }, 0, {}, ""},
      {"iconv -f CP437 -t UTF-8", IconvCp437ToUtf8, 0, {}, ""},
      {"UTF-8 with a byte-order mark",
       [](const std::string& text) { return "\xEF\xBB\xBF" + IconvCp437ToUtf8(text); }, 0, {}, ""},
      {"dos2unix: LF line ends", [](const std::string& text) { return JoinLines(SplitLines(text), "\n"); }, 0, {}, ""},
      {"UTF-8 and LF line ends",
       [](const std::string& text) { return JoinLines(SplitLines(IconvCp437ToUtf8(text)), "\n"); }, 0, {}, ""},
      {"trailing blanks stripped",
       [](const std::string& text) {
         return EveryLine(text, [](std::string& line) {
           while (!line.empty() && line.back() == ' ') line.pop_back();
         });
       },
       0, {}, ""},
      {"colours and escapes in lower case",
       [](const std::string& text) {
         return EveryLine(text, [](std::string& line) {
           if (line.empty() || line[0] == ';' || line.rfind("LINES=", 0) == 0) return;
           for (size_t at = 4; at <= 5; ++at) {
             if (line[at] >= 'A' && line[at] <= 'F') line[at] = static_cast<char>(line[at] + 0x20);
           }
           LowerHexAfterDollars(line);
         });
       },
       0, {}, ""},
      {"blanks for the filler of every keys column",
       [](const std::string& text) {
         return KeysColumns(text, [](std::string& keys) {
           for (char& c : keys) {
             if (c == '\xB0') c = ' ';
           }
         });
       },
       0, {}, ""},
      {"comments between prompts, and comments, empty lines and Ctrl-Z after the last",
       [](const std::string& text) {
         Lines lines = SplitLines(text);
         lines.insert(lines.begin() + static_cast<long>(LineOf(400)), "; the file menu follows");
         lines.push_back(";");
         lines.push_back("");
         return JoinLines(lines) + "\x1A";
       },
       0, {}, ""},
      {"a price with a dollar sign",
       [](const std::string& text) { return EditPrompt(text, 6, "please...", "please, $0.25 a minute"); }, 0,
       {{6, "\x0B" "Checking the user file, one moment please, $0.25 a minute"}}, ""},
      {"a raw tab typed into a text",
       [](const std::string& text) { return EditPrompt(text, 6, "one moment", "one\tmoment"); }, 0,
       {{6, "\x0B" "Checking the user file, one\tmoment please..."}},
       "ENGLISH.DAT:30:45: warning: prompt 6: a raw control byte (TAB, $09) in the text is kept as it stands; "
       "write it as $09 to make it visible\n"},
      {"a prompt line deleted",
       [](const std::string& text) {
         Lines lines = SplitLines(text);
         lines.erase(lines.begin() + static_cast<long>(LineOf(300)));
         return JoinLines(lines);
       },
       kMalformedTextForm, {}, Error(324, 1, "expected prompt 300, found 301 (a line deleted or moved?)")},
      {"two lines swapped",
       [](const std::string& text) {
         Lines lines = SplitLines(text);
         std::swap(lines[LineOf(100)], lines[LineOf(101)]);
         return JoinLines(lines);
       },
       kMalformedTextForm, {}, Error(124, 1, "expected prompt 100, found 101 (a line deleted or moved?)")},
      {"a third key on a prompt that takes two",
       [](const std::string& text) { return EditPrompt(text, 326, "2:YN\xB0\xB0\xB0\xB0", "2:YNA\xB0\xB0\xB0"); },
       kMalformedTextForm, {}, Error(350, 10, "prompt 326 takes 2 keys, found 3 (\"YNA\")")},
      {"no blank after the keys column",
       [](const std::string& text) { return EditPrompt(text, 326, ": Use", ":Use"); }, kMalformedTextForm, {},
       Error(350, 10,
             "prompt 326: the keys column does not end in \": \" (a blank missing after the colon at column 16?)")},
      {"a filler dropped on a prompt without keys",
       [sixteen](const std::string& text) { return EditPrompt(text, 6, "0:" + sixteen, "0:\xB0\xB0\xB0\xB0\xB0"); },
       kMalformedTextForm, {},
       Error(30, 16,
             "prompt 6 takes no keys: expected \": \" at columns 16 and 17, found \" C\" (the columns shifted: a filler "
             "dropped or added, or a character of more than one byte?)")},
      {"a colour that is not hex", [](const std::string& text) { return EditPrompt(text, 6, "006 0B", "006 0G"); },
       kMalformedTextForm, {}, Error(30, 5, "prompt 6: expected the colour as two hex digits, found \"0G\"")},
      {"LINES= lower than the prompts",
       [](const std::string& text) { return EditLine(text, kLinesLine, "LINES=720", "LINES=700"); },
       kMalformedTextForm, {},
       Error(6, 1, "LINES=700, but prompt lines go on at line 725") +
           Note(725, "raise LINES= to the number of prompts, or remove the lines from here on", 1)},
      {"LINES= above 65535",
       [](const std::string& text) { return EditLine(text, kLinesLine, "LINES=720", "LINES=65536"); },
       kMalformedTextForm, {}, Error(6, 7, "LINES= takes the number of prompts, from 0 to 65535, found 65536")},
      {"a curly apostrophe in UTF-8",
       [](const std::string& text) { return EditPrompt(IconvCp437ToUtf8(text), 6, "one moment", "one\xE2\x80\x99moment"); },
       kMalformedTextForm, {}, Error(30, 45, "U+2019 \"\xE2\x80\x99\" has no CP437 byte") + kUtf8Note},
      {"an editor's replacement characters",
       [](const std::string& text) {
         std::string replaced;
         for (char c : text) replaced += static_cast<unsigned char>(c) >= 0x80 ? std::string("\xEF\xBF\xBD") : std::string(1, c);
         return replaced;
       },
       kMalformedTextForm, {},
       Error(25, 11, "U+FFFD \"\xEF\xBF\xBD\" has no CP437 byte (an editor's mark for a byte it could not read?)") +
           kUtf8Note},
      {"garbage after the last prompt", [](const std::string& text) { return text + "THE END\r\n"; },
       kMalformedTextForm, {},
       Error(6, 1, "LINES=720, but prompt lines go on at line 745") +
           Note(745, "raise LINES= to the number of prompts, or remove the lines from here on", 1)},
  };
}

class EditingTest : public testing::Test {
 protected:
  // The sample's text form, as the program writes it.
  static void SetUpTestSuite() {
    Scratch scratch;
    sample_ = new std::string(ReadWholeFile(LEXIMILL_SAMPLE));
    WriteWholeFile(scratch.Path("ENGLISH.RAL"), *sample_);
    RunOptions options = InDirectory(scratch.directory, {"/D", "english"});
    const RunResult result = RunProgram(options);
    if (result.status != 0) std::abort();
    textForm_ = new std::string(ReadWholeFile(scratch.Path("ENGLISH.DAT")));
  }
  static void TearDownTestSuite() {
    delete sample_;
    delete textForm_;
  }
  static std::string* sample_;
  static std::string* textForm_;
};

std::string* EditingTest::sample_ = nullptr;
std::string* EditingTest::textForm_ = nullptr;

TEST_F(EditingTest, EveryEditCompilesAsMeantOrIsRefusedWhereItIs) {
  std::vector<std::string> sampleRecords;
  ASSERT_TRUE(SplitLanguageFile(*sample_, sampleRecords));
  for (const Edit& edit : Edits()) {
    SCOPED_TRACE(edit.what);
    Scratch scratch;
    const std::string edited = edit.apply(*textForm_);
    WriteWholeFile(scratch.Path("ENGLISH.DAT"), edited);
    WriteWholeFile(scratch.Path("ENGLISH.RAL"), kPrevious);
    const RunResult result = RunIn(scratch.directory, {"/C", "english"});
    EXPECT_EQ(edit.status, result.status);
    EXPECT_TRUE(edited == ReadWholeFile(scratch.Path("ENGLISH.DAT"))) << "the text form changed";
    const std::string compiled = ReadWholeFile(scratch.Path("ENGLISH.RAL"));
    if (edit.status == 0) {
      // The language file replaced is kept as its backup.
      EXPECT_EQ((std::vector<std::string>{"ENGLISH.DAT", "ENGLISH.RAL", "ENGLISH.RAL.BAK"}),
                ListDirectory(scratch.directory));
      EXPECT_EQ(kPrevious, ReadWholeFile(scratch.Path("ENGLISH.RAL.BAK")));
      std::vector<std::string> records = sampleRecords;
      for (const auto& [prompt, record] : edit.changedRecords) records[static_cast<size_t>(prompt) - 1] = record;
      EXPECT_TRUE(BuildLanguageFile(records) == compiled) << "not the language file meant";
      EXPECT_EQ(kBanner + Progress(kSamplePrompts, kSamplePrompts) + SummaryLine("ENGLISH.RAL", kSamplePrompts),
                result.output);
    } else {
      EXPECT_EQ((std::vector<std::string>{"ENGLISH.DAT", "ENGLISH.RAL"}), ListDirectory(scratch.directory));
      EXPECT_EQ(kPrevious, compiled);
      EXPECT_TRUE(result.output.size() >= ErrorReport("ENGLISH.DAT").size() &&
                  result.output.compare(result.output.size() - ErrorReport("ENGLISH.DAT").size(),
                                        std::string::npos, ErrorReport("ENGLISH.DAT")) == 0)
          << result.output.substr(result.output.size() > 80 ? result.output.size() - 80 : 0);
    }
    if (!edit.errors.empty()) {
      EXPECT_EQ(edit.errors, result.errors);
    } else if (edit.status == 0) {
      EXPECT_EQ("", result.errors);
    }
  }
}

}  // namespace
