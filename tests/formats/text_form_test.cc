#include "formats/text_form.h"

#include <gtest/gtest.h>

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

TEST(TextFormWriterTest, EscapedKeysKeepTheirBlank) {
  // The count stays at position 8 however long the escaped keys become.
  EXPECT_EQ("001 0E 1:$24\xB0\xB0\xB0\xB0\xB0: x", PromptLine(1, 0x0E, "1:$\xB0\xB0\xB0\xB0\xB0", "x"));
  EXPECT_EQ("100 00 : ", PromptLine(1000, 0, "", ""));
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

std::vector<TextLine> ReadLines(const std::string& bytes, bool dataLines, bool& endAfterEach) {
  Scratch scratch;
  WriteWholeFile(scratch.Path("X.DAT"), bytes);
  TextFormReader reader;
  std::vector<TextLine> lines;
  if (OpenTextForm(scratch.Path("X.DAT"), reader) != 0) return lines;
  bool atEnd = false;
  TextLine line;
  for (int i = 0; i < 20 && AtTextEnd(reader, atEnd) == 0 && !atEnd; ++i) {
    if ((dataLines ? ReadDataLine(reader, line) : ReadTextLine(reader, line)) != 0) return lines;
    lines.push_back(line);
  }
  endAfterEach = atEnd;
  // At the end: an empty line.
  if ((dataLines ? ReadDataLine(reader, line) : ReadTextLine(reader, line)) == 0) lines.push_back(line);
  return lines;
}

// Every line of `bytes` read with ReadTextLine, and the empty one at the end.
std::vector<TextLine> ReadLinesUnbounded(const std::string& bytes, bool& atEnd) {
  Scratch scratch;
  WriteWholeFile(scratch.Path("X.DAT"), bytes);
  TextFormReader reader;
  std::vector<TextLine> lines;
  if (OpenTextForm(scratch.Path("X.DAT"), reader) != 0) return lines;
  TextLine line;
  do {
    if (ReadTextLine(reader, line) != 0) return lines;
    lines.push_back(line);
  } while (AtTextEnd(reader, atEnd) == 0 && !atEnd);
  if (ReadTextLine(reader, line) == 0) lines.push_back(line);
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
      {"LF alone is ordinary", "one\ntwo\n", {"one\ntwo\n", ""}},
      {"0x1A ends the file mid-line", "one\r\ntw\x1Ao\r\nthree\r\n", {"one", "tw", ""}},
      {"a last line without a line end", "one\r\ntwo", {"one", "two", ""}},
      {"0x00 is ordinary", nul + "\r\n", {nul, ""}},
      {"an empty line", "\r\n\r\nx", {"", "", "x", ""}},
      {"CR CR LF", "a\r\r\nb", {"a", "", "b", ""}},
      {"empty file", "", {""}},
  };
  for (const Row& row : rows) {
    bool atEnd = false;
    EXPECT_EQ(row.lines, Texts(ReadLines(row.bytes, false, atEnd))) << row.what;
    EXPECT_TRUE(atEnd) << row.what;
  }
}

TEST(ReadTextLineTest, LongLinesArriveWholeUpToTheBound) {
  const std::string line300(300, 'x');
  const std::string atBound(kLongestTextLine, 'y');
  bool atEnd = false;
  std::vector<TextLine> lines =
      ReadLines(line300 + "\r\n" + atBound + "\r\n" + atBound + "zz\r\nnext\r\n", false, atEnd);
  ASSERT_EQ(5u, lines.size());
  EXPECT_EQ(line300, lines[0].text);
  EXPECT_FALSE(lines[0].overlong);
  EXPECT_EQ(atBound, lines[1].text);
  EXPECT_FALSE(lines[1].overlong);
  EXPECT_EQ(atBound, lines[2].text);  // cut at the bound, and said so
  EXPECT_TRUE(lines[2].overlong);
  EXPECT_EQ("next", lines[3].text);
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
  std::vector<TextLine> lines = ReadLinesUnbounded(bytes, atEnd);
  EXPECT_EQ(expected, Texts(lines));
  EXPECT_TRUE(atEnd);
}

TEST(ReadDataLineTest, SkipsCommentsButHandsBackTheLastLine) {
  struct Row { const char* what; std::string bytes; std::vector<std::string> lines; } rows[] = {
      {"comments before and between", ";a\r\n;b\r\nLINES=1\r\n;c\r\n001\r\n", {"LINES=1", "001", ""}},
      {"an empty line among comments", ";a\r\n\r\n;b\r\nx\r\n", {"", "x", ""}},
      {"a comment as the last line", "x\r\n;last\r\n", {"x", ";last", ""}},
      {"a comment ending at 0x1A", "x\r\n;last\x1A;more\r\ny\r\n", {"x", ";last", ""}},
      {"only comments", ";a\r\n;b", {";b", ""}},
  };
  for (const Row& row : rows) {
    bool atEnd = false;
    EXPECT_EQ(row.lines, Texts(ReadLines(row.bytes, true, atEnd))) << row.what;
  }
}

}  // namespace
