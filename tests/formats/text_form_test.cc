#include "formats/text_form.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "test_support.h"

namespace {

TEST(TextFormWriterTest, HeaderAndPromptLines) {
  Scratch scratch;
  const std::string name = scratch.Path("X.DAT");
  TextFormWriter writer;
  ASSERT_EQ(0, CreateTextForm(name, writer));
  ASSERT_EQ(0, WriteTextFormHeader(writer, 650));
  ASSERT_EQ(0, WritePromptLine(writer, 1, 0x0E, "1:Y\xB0\xB0\xB0\xB0\xB0", "More?"));
  ASSERT_EQ(0, WritePromptLine(writer, 68, 0x0E, "3:YNQ\xB0\xB0\xB0", "OK"));
  ASSERT_EQ(0, WritePromptLine(writer, 5, 0x07, "0:\xB0\xB0\xB0\xB0\xB0\xB0", "Hi\r\n"));
  ASSERT_EQ(0, CommitTextForm(writer));
  EXPECT_EQ(TextFormHeader(650) +
                "001 0E 1:Y\xB0\xB0\xB0\xB0\xB0: More?\r\n"
                "068 0E 3:YNQ\xB0\xB0\xB0: OK\r\n"
                "005 07 0:\xB0\xB0\xB0\xB0\xB0\xB0: Hi$0D$0A\r\n",
            ReadWholeFile(name));
}

// The line of a prompt, as AppendPromptLine writes it.
std::string PromptLine(uint16_t number, uint8_t colour, std::string_view keysField, std::string_view text) {
  std::string line;
  AppendPromptLine(line, number, colour, keysField, text);
  return line;
}

TEST(TextFormWriterTest, PromptLines) {
  const std::string none = "0:\xB0\xB0\xB0\xB0\xB0\xB0";
  struct Row { uint16_t number; std::string keysField; std::string text; std::string line; } rows[] = {
      {999, none, "x", "999 07 " + none + ": x"},
      {1000, none, "x", "1000 07 " + none + ": x"},      // the digits it needs; the columns shift
      {32000, none, "x", "32000 07 " + none + ": x"},
      // The count stays at position 8 however long the escaped keys become.
      {1, "1:$\xB0\xB0\xB0\xB0\xB0", "x", "001 07 1:$24\xB0\xB0\xB0\xB0\xB0: x"},
      // A final blank survives an editor that strips trailing blanks.
      {5, none, "Hi  ", "005 07 " + none + ": Hi $20"},
      {5, none, "Password: ", "005 07 " + none + ": Password:$20"},
      {5, none, " ", "005 07 " + none + ": $20"},
      {5, none, "\r\n ", "005 07 " + none + ": $0D$0A$20"},
      {5, none, "", "005 07 " + none + ": "},  // no text: the line ends in ": "
  };
  for (const Row& row : rows) EXPECT_EQ(row.line, PromptLine(row.number, 0x07, row.keysField, row.text)) << row.number;
}

// A text form far larger than one write leaves the writer whole and in order.
TEST(TextFormWriterTest, ALongTextFormArrivesWhole) {
  Scratch scratch;
  TextFormWriter writer;
  ASSERT_EQ(0, CreateTextForm(scratch.Path("X.DAT"), writer));
  ASSERT_EQ(0, WriteTextFormHeader(writer, 2000));
  std::string expected = TextFormHeader(2000);
  const std::string text(200, 'x');
  for (uint16_t prompt = 1; prompt <= 2000; ++prompt) {
    ASSERT_EQ(0, WritePromptLine(writer, prompt, 0x07, "0:\xB0\xB0\xB0\xB0\xB0\xB0", text));
    expected += PromptLine(prompt, 0x07, "0:\xB0\xB0\xB0\xB0\xB0\xB0", text) + "\r\n";
  }
  ASSERT_EQ(0, CommitTextForm(writer));
  EXPECT_EQ(expected, ReadWholeFile(scratch.Path("X.DAT")));
}

// Every line of `bytes` read with ReadTextLine, while the reader is not at
// the end (at most `most`), and the one more read there; `atEnd` says
// whether the reader then stood at the end.
std::vector<TextLine> ReadLines(const std::string& bytes, bool& atEnd, bool* byteOrderMark = nullptr,
                                size_t most = 20) {
  Scratch scratch;
  WriteWholeFile(scratch.Path("X.DAT"), bytes);
  TextFormReader reader;
  std::vector<TextLine> lines;
  if (OpenTextForm(scratch.Path("X.DAT"), reader) != 0) return lines;
  TextLine line;
  for (size_t i = 0; i < most && AtTextEnd(reader, atEnd) == 0 && !atEnd; ++i) {
    if (ReadTextLine(reader, line) != 0) return lines;
    lines.push_back(line);
    if (line.overlong) return lines;  // nothing more is read after one
  }
  if (ReadTextLine(reader, line) == 0) lines.push_back(line);  // at the end: empty
  if (byteOrderMark != nullptr) *byteOrderMark = reader.byteOrderMark;
  return lines;
}

std::vector<std::string> Texts(const std::vector<TextLine>& lines) {
  std::vector<std::string> texts;
  for (const TextLine& line : lines) texts.push_back(line.text);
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
    bool atEnd = false;
    EXPECT_EQ(row.lines, Texts(ReadLines(row.bytes, atEnd))) << row.what;
    EXPECT_TRUE(atEnd) << row.what;
  }
}

TEST(ReadTextLineTest, NumbersAndLineFeeds) {
  bool atEnd = false;
  const std::vector<TextLine> lines = ReadLines("a\r\nb\nc\rd", atEnd);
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
    bool atEnd = false;
    bool mark = false;
    const std::vector<TextLine> lines = ReadLines(row.bytes, atEnd, &mark);
    EXPECT_EQ(row.mark, mark) << row.first;
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(row.first, lines[0].text);
  }
}

// A line is delivered whole up to kLongestRawLine bytes; one byte more marks
// it overlong, and the reading stops there, however long the line goes on.
TEST(ReadTextLineTest, AnOverlongLineStopsTheReading) {
  const std::string atBound(kLongestRawLine, 'y');
  bool atEnd = false;
  std::vector<TextLine> lines = ReadLines(atBound + "\r\n" + atBound + std::string(100000, 'z') + "\r\nnext\r\n", atEnd);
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
  std::vector<TextLine> lines = ReadLines(bytes, atEnd, nullptr, SIZE_MAX);
  EXPECT_EQ(expected, Texts(lines));
  EXPECT_TRUE(atEnd);
}

}  // namespace
