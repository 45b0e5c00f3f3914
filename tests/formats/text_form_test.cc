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
  if (byteOrderMark != nullptr) *byteOrderMark = reader.byteOrderMark;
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
      {"CR CR LF", "a\r\r\nb", {"a", "", "b", ""}},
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
// so that a line, and a CR LF, falls across a buffer's end at every place.
TEST(ReadTextLineTest, LinesAcrossTheReadBuffer) {
  std::string bytes;
  std::vector<std::string> expected;
  for (size_t i = 0; bytes.size() < 3 * sizeof(TextFormReader{}.buffer); ++i) {
    expected.push_back(std::string(i % 61, static_cast<char>('a' + i % 26)));
    bytes += expected.back() + "\r\n";
  }
  expected.push_back("");
  bool atEnd = false;
  std::vector<ReadLine> lines = ReadLines(bytes, atEnd, nullptr, SIZE_MAX);
  EXPECT_EQ(expected, Texts(lines));
  EXPECT_TRUE(atEnd);
}

}  // namespace
