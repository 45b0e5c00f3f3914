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
  ASSERT_EQ(0, CloseTextForm(writer));
  EXPECT_EQ(TextFormHeader(650) +
                "001 0E 1:Y\xB0\xB0\xB0\xB0\xB0: More?\r\n"
                "068 0E 3:YNQ\xB0\xB0\xB0: OK\r\n"
                "005 07 0:\xB0\xB0\xB0\xB0\xB0\xB0: Hi$0D$0A\r\n",
            ReadWholeFile(name));
}

TEST(TextFormWriterTest, EscapedKeysKeepTheirBlank) {
  // The count stays at position 8 however long the escaped keys become.
  EXPECT_EQ("001 0E 1:$24\xB0\xB0\xB0\xB0\xB0: x",
            FormatPromptLine(1, 0x0E, "1:$\xB0\xB0\xB0\xB0\xB0", "x"));
  EXPECT_EQ("1000"[0], FormatPromptLine(1000, 0, "", "")[0]);
  EXPECT_EQ("100 00 : ", FormatPromptLine(1000, 0, "", ""));
}

std::vector<TextLine> ReadLines(const std::string& bytes, bool dataLines, bool& endAfterEach) {
  Scratch scratch;
  WriteWholeFile(scratch.Path("X.DAT"), bytes);
  TextFormReader reader;
  std::vector<TextLine> lines;
  if (OpenTextForm(scratch.Path("X.DAT"), reader) != 0) return lines;
  endAfterEach = false;
  for (int i = 0; i < 20 && !AtTextEnd(reader); ++i) {
    lines.push_back(dataLines ? ReadDataLine(reader) : ReadTextLine(reader));
  }
  endAfterEach = AtTextEnd(reader);
  lines.push_back(dataLines ? ReadDataLine(reader) : ReadTextLine(reader));  // at the end: empty
  CloseTextForm(reader);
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
