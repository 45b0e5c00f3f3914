#include "formats/text_form.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "test_support.h"

namespace {

const std::string kNoKeys = "0:\xB0\xB0\xB0\xB0\xB0\xB0";

TEST(TextFormWriterTest, HeaderAndPromptLines) {
  Scratch scratch;
  const std::string name = scratch.Path("X.DAT");
  OutputFile file;
  ASSERT_EQ(0, CreateOutput(name, file));
  ASSERT_EQ(0, WriteTextFormHeader(file, 650));
  ASSERT_EQ(0, WritePromptLine(file, 1, "\x0EY More?\xFF"));
  ASSERT_EQ(0, WritePromptLine(file, 68, "\x0EYNQ OK\xFF"));
  ASSERT_EQ(0, WritePromptLine(file, 5, "\x07Hi\r\n"));
  ASSERT_EQ(0, CommitOutput(file, Backup::kNone, {}).code);
  EXPECT_EQ(Golden("header-650.txt") +
                "001 0E 1:Y\xB0\xB0\xB0\xB0\xB0: More?\r\n"
                "068 0E 3:YNQ\xB0\xB0\xB0: OK\r\n"
                "005 07 " + kNoKeys + ": Hi$0D$0A\r\n",
            ReadWholeFile(name));
}

// A text form far larger than one chunk of the writer arrives whole and in
// order.
TEST(TextFormWriterTest, ALongTextFormArrivesWhole) {
  Scratch scratch;
  OutputFile file;
  ASSERT_EQ(0, CreateOutput(scratch.Path("X.DAT"), file));
  ASSERT_EQ(0, WriteTextFormHeader(file, 2000));
  std::string expected = TextFormHeader(2000);
  const std::string text(200, 'x');
  for (uint16_t prompt = 1; prompt <= 2000; ++prompt) {
    ASSERT_EQ(0, WritePromptLine(file, prompt, "\x07" + text));
    expected += NumberColumn(prompt) + " 07 " + kNoKeys + ": " + text + "\r\n";
  }
  ASSERT_EQ(0, CommitOutput(file, Backup::kNone, {}).code);
  EXPECT_EQ(expected, ReadWholeFile(scratch.Path("X.DAT")));
}

// A line as ReadTextLine read it, kept.
struct ReadLine {
  std::string text;
  uint32_t number;
  bool overlong;
  bool endedByLineFeed;
};

// Every line of `bytes` read with ReadTextLine, while the reader is not at
// the end (at most `most`), and the one more read there; `atEnd` says
// whether the reader then stood at the end. The bytes are read from a file
// and, for `inMemory`, from memory.
std::vector<ReadLine> ReadLines(const std::string& bytes, bool& atEnd, bool* byteOrderMark = nullptr,
                                size_t most = 20, bool inMemory = false) {
  Scratch scratch;
  WriteWholeFile(scratch.Path("X.DAT"), bytes);
  InputFile file;
  TextFormReader reader;
  std::vector<ReadLine> lines;
  if (inMemory) {
    StartTextForm(bytes, reader);
  } else {
    if (OpenInput(scratch.Path("X.DAT"), file) != 0) return lines;
    StartTextForm(file, reader);
  }
  TextLine line;
  for (size_t i = 0; i < most && AtTextEnd(reader, atEnd) == 0 && !atEnd; ++i) {
    if (ReadTextLine(reader, line) != 0) return lines;
    lines.push_back({std::string(line.text), line.number, line.overlong, line.endedByLineFeed});
    if (line.overlong) return lines;  // nothing more is read after one
  }
  if (ReadTextLine(reader, line) == 0) {
    lines.push_back({std::string(line.text), line.number, line.overlong, line.endedByLineFeed});  // at the end: empty
  }
  if (byteOrderMark != nullptr) *byteOrderMark = reader.mark == ByteOrderMark::kUtf8;
  return lines;
}

std::vector<std::string> Texts(const std::vector<ReadLine>& lines) {
  std::vector<std::string> texts;
  for (const ReadLine& line : lines) texts.push_back(line.text);
  return texts;
}

TEST(ReadTextLineTest, LineEnds) {
  const std::string nul("a\0b", 3);
  struct Row { const char* what; std::string bytes; std::vector<std::string> lines; } rows[] = {
      {"CR LF", "one\r\ntwo\r\n", {"one", "two", ""}},
      {"CR alone", "one\rtwo\r", {"one", "two", ""}},
      {"LF alone", "one\ntwo\n", {"one", "two", ""}},
      {"a mix", "one\r\ntwo\nthree\rfour", {"one", "two", "three", "four", ""}},
      {"0x1A ends the file mid-line", "one\r\ntw\x1Ao\r\nthree\r\n", {"one", "tw", ""}},
      {"a last line without a line end", "one\r\ntwo", {"one", "two", ""}},
      {"0x00 is ordinary", nul + "\r\n", {nul, ""}},
      {"an empty line", "\r\n\r\nx", {"", "", "x", ""}},
      // An editor that takes CR LF for a line's end and a CR before it.
      {"CR CR LF", "a\r\r\nb\r\r\n", {"a", "b", ""}},
      {"CR CR", "a\r\rb", {"a", "", "b", ""}},
      {"CR CR CR LF", "a\r\r\r\nb", {"a", "", "b", ""}},
      {"LF LF", "a\n\nb", {"a", "", "b", ""}},
      {"LF CR: two ends", "a\n\rb", {"a", "", "b", ""}},
      {"empty file", "", {""}},
  };
  for (const Row& row : rows) {
    for (bool inMemory : {false, true}) {
      bool atEnd = false;
      EXPECT_EQ(row.lines, Texts(ReadLines(row.bytes, atEnd, nullptr, 20, inMemory))) << row.what;
      EXPECT_TRUE(atEnd) << row.what;
    }
  }
}

TEST(ReadTextLineTest, NumbersAndLineFeeds) {
  bool atEnd = false;
  const std::vector<ReadLine> lines = ReadLines("a\r\nb\nc\rd", atEnd);
  ASSERT_EQ(5u, lines.size());
  const bool lineFeeds[] = {false, true, false, false};
  for (uint32_t i = 0; i < 4; ++i) {
    EXPECT_EQ(i + 1, lines[i].number);
    EXPECT_EQ(lineFeeds[i], lines[i].endedByLineFeed) << i;
  }
}

TEST(ReadTextLineTest, AByteOrderMarkIsNotPartOfTheFirstLine) {
  struct Row { std::string bytes; bool mark; std::string first; } rows[] = {
      {"\xEF\xBB\xBFLINES=1\r\n", true, "LINES=1"},
      {"\xEF\xBB\xBF", true, ""},
      {"\xEF\xBBLINES", false, "\xEF\xBBLINES"},  // two bytes of one: ordinary bytes
      {"x\xEF\xBB\xBF", false, "x\xEF\xBB\xBF"},  // not at the start
  };
  for (const Row& row : rows) {
    for (bool inMemory : {false, true}) {
      bool atEnd = false;
      bool mark = false;
      const std::vector<ReadLine> lines = ReadLines(row.bytes, atEnd, &mark, 20, inMemory);
      EXPECT_EQ(row.mark, mark) << row.first;
      ASSERT_FALSE(lines.empty());
      EXPECT_EQ(row.first, lines[0].text);
    }
  }
}

// UTF-16 with its byte-order mark, in either byte order, is handed on as
// UTF-8; what is no character in it becomes a byte that UTF-8 never holds.
TEST(ReadTextLineTest, Utf16WithItsMarkIsReadAsUtf8) {
  const auto utf16 = [](std::u16string_view text, bool big) {
    std::string bytes;
    for (char16_t unit : text) {
      const char high = static_cast<char>(unit >> 8);
      const char low = static_cast<char>(unit & 0xFF);
      bytes += big ? std::string{high, low} : std::string{low, high};
    }
    return bytes;
  };
  struct Row { const char* what; std::u16string text; std::vector<std::string> lines; } rows[] = {
      {"lines", u"\uFEFFLINES=1\r\n\u2591\u00FC\r\n", {"LINES=1", "\xE2\x96\x91\xC3\xBC", ""}},
      {"a character beyond U+FFFF", u"\uFEFFa\U0001F600b", {"a\xF0\x9F\x98\x80" "b", ""}},
      {"half a surrogate pair", u"\uFEFFa\xD800" u"b\xDC00\n", {"a\xFF" "b\xFF", ""}},
      {"a surrogate pair's first half at the end", u"\uFEFFa\xD83D", {"a\xFF", ""}},
  };
  for (const Row& row : rows) {
    for (bool big : {false, true}) {
      for (bool inMemory : {false, true}) {
        SCOPED_TRACE(std::string(row.what) + (big ? ", big-endian" : ", little-endian") + (inMemory ? ", in memory" : ""));
        bool atEnd = false;
        EXPECT_EQ(row.lines, Texts(ReadLines(utf16(row.text, big), atEnd, nullptr, 20, inMemory)));
      }
    }
  }
  // A last byte alone.
  bool atEnd = false;
  EXPECT_EQ((std::vector<std::string>{"a\xFF", ""}), Texts(ReadLines(std::string("\xFF\xFE" "a\0b", 5), atEnd)));
  // Far more than a buffer, every line's characters of three bytes in UTF-8.
  std::u16string many = u"\uFEFF";
  std::vector<std::string> expected;
  for (size_t i = 0; i < 40000; ++i) {
    many += std::u16string(i % 7, u'\u2591') + u"\r\n";
    std::string line;
    for (size_t n = 0; n < i % 7; ++n) line += "\xE2\x96\x91";
    expected.push_back(line);
  }
  expected.push_back("");
  EXPECT_EQ(expected, Texts(ReadLines(utf16(many, false), atEnd, nullptr, SIZE_MAX)));
}

// DOS's end-of-file mark ends the reading until it is stepped over; a line
// that it stood inside goes on under its own number.
TEST(ReadTextLineTest, TheEndOfFileMarkCanBeSteppedOver) {
  for (bool inMemory : {false, true}) {
    Scratch scratch;
    const std::string bytes = "one\r\ntw\x1Ao\r\n\x1A\x1Athree";
    WriteWholeFile(scratch.Path("X.DAT"), bytes);
    InputFile file;
    TextFormReader reader;
    if (inMemory) {
      StartTextForm(bytes, reader);
    } else {
      ASSERT_EQ(0, OpenInput(scratch.Path("X.DAT"), file));
      StartTextForm(file, reader);
    }
    std::vector<std::pair<uint32_t, std::string>> lines;
    TextLine line;
    for (int marks = 0;;) {
      bool atEnd = false;
      ASSERT_EQ(0, AtTextEnd(reader, atEnd));
      if (atEnd && !AtEndOfFileMark(reader)) break;
      if (atEnd) {
        ++marks;
        SkipEndOfFileMark(reader);
        continue;
      }
      ASSERT_EQ(0, ReadTextLine(reader, line));
      lines.emplace_back(line.number, std::string(line.text) + (line.endedByEndMark ? "^Z" : ""));
    }
    EXPECT_EQ((std::vector<std::pair<uint32_t, std::string>>{{1, "one"}, {2, "tw^Z"}, {2, "o"}, {3, "three"}}), lines);
  }
}

// A line is delivered whole up to kLongestRawLine bytes; one byte more marks
// it overlong, and the reading stops there, however long the line goes on.
TEST(ReadTextLineTest, AnOverlongLineStopsTheReading) {
  const std::string atBound(kLongestRawLine, 'y');
  bool atEnd = false;
  std::vector<ReadLine> lines = ReadLines(atBound + "\r\n" + atBound + std::string(100000, 'z') + "\r\nnext\r\n", atEnd);
  ASSERT_EQ(2u, lines.size());
  EXPECT_EQ(atBound, lines[0].text);
  EXPECT_FALSE(lines[0].overlong);
  EXPECT_EQ(atBound + "z", lines[1].text);
  EXPECT_TRUE(lines[1].overlong);
}

// Lines of every length from 0 to 60, over several buffers of the reader,
// so that a line, and a CR LF or a CR CR LF, falls across a buffer's end at
// every place.
TEST(ReadTextLineTest, LinesAcrossTheReadBuffer) {
  for (const std::string end : {"\r\n", "\r\r\n"}) {
    std::string bytes;
    std::vector<std::string> expected;
    for (size_t i = 0; bytes.size() < 3 * sizeof(TextFormReader{}.buffer); ++i) {
      expected.push_back(std::string(i % 61, static_cast<char>('a' + i % 26)));
      bytes += expected.back() + end;
    }
    expected.push_back("");
    bool atEnd = false;
    std::vector<ReadLine> lines = ReadLines(bytes, atEnd, nullptr, SIZE_MAX);
    EXPECT_EQ(expected, Texts(lines));
    EXPECT_TRUE(atEnd);
  }
}

// Columns count as GCC counts them: a tab goes on to the next tab stop.
TEST(DisplayColumnTest, TabStopsEveryEight) {
  struct Row { std::string line; uint32_t column; uint32_t display; } rows[] = {
      {"abc", 0, 0}, {"abc", 1, 1}, {"abc", 3, 3}, {"abc", 5, 5}, {"\tx", 2, 9}, {"a\tx", 3, 9},
      {"1234567\tx", 9, 9}, {"12345678\tx", 10, 17}, {"\t\tx", 3, 17},
  };
  for (const Row& row : rows) EXPECT_EQ(row.display, DisplayColumn(row.line, row.column)) << row.line << row.column;
}

}  // namespace
