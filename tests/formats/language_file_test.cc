#include "formats/language_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "test_support.h"

namespace {

TEST(OffsetCodecTest, Examples) {
  struct Row { uint32_t offset; uint16_t slot; } rows[] = {
      {0, 0}, {255, 255}, {256, 257}, {510, 511}, {511, 513},
      {847, 850}, {2241, 2249}, {65280, 65535},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(row.slot, EncodeOffset(row.offset)) << row.offset;
    EXPECT_EQ(row.offset, DecodeOffset(row.slot)) << row.offset;
  }
  EXPECT_EQ(510, DecodeOffset(512));  // the second slot value of a multiple of 255
}

TEST(OffsetCodecTest, EncodeIsTheSmallestSlotThatDecodesBack) {
  uint32_t smallest = 0;  // the smallest slot value decoding to the offset
  for (uint32_t offset = 0; offset <= kHighestRecordStart; ++offset) {
    while (DecodeOffset(static_cast<uint16_t>(smallest)) < offset) ++smallest;
    ASSERT_EQ(offset, DecodeOffset(EncodeOffset(offset)));
    ASSERT_EQ(smallest, EncodeOffset(offset)) << offset;
  }
}

TEST(SignatureBlockTest, Layout) {
  const std::string block = SignatureBlock();
  ASSERT_EQ(kSignatureBlockSize, block.size());
  EXPECT_EQ("\n LEXMILL v.1.0 by Hanek Morveld \n\n", block.substr(0, 35));
  EXPECT_EQ("    \xC9" + std::string(66, '\xCD') + "\xBB\n", block.substr(35, 73));
  EXPECT_EQ("    \xBA \xB0", block.substr(35 + 73, 7));
  EXPECT_EQ(std::string(22, '\xB0') + "LEXMILL v.1.0" + std::string(29, '\xB0'),
            block.substr(35 + 2 * 73 + 6, 64));
  EXPECT_EQ(std::string(8, '\xB0') + "Created and written by Brumox; Hanek Morveld" +
                std::string(12, '\xB0'),
            block.substr(35 + 6 * 73 + 6, 64));
  for (int row = 2; row <= 10; ++row) {
    EXPECT_EQ(" \xBA\n", block.substr(35 + 73 * (row - 1) + 70, 3)) << row;
  }
  EXPECT_EQ("    \xC8" + std::string(66, '\xCD') + "\xBC\n\n", block.substr(35 + 10 * 73));
  for (char c : block.substr(35 + 8 * 73 + 7, 62)) EXPECT_TRUE(c >= 0x20 && c < 0x7F);
}

// The three prompts of the worked example.
const std::vector<std::string> kExampleRecords = {
    "\x0EY Continue\xFF",
    "\x07N No\xFF",
    "\x1FHello",
};

std::vector<std::string> ReadAll(const std::string& name, int& code) {
  std::vector<std::string> records;
  LanguageReader reader;
  code = OpenLanguageFile(name, reader);
  if (code != 0) return records;
  std::string record;
  while (reader.promptsRead < reader.entryCount) {
    code = ReadEntry(reader, record);
    if (code != 0) break;
    records.push_back(record);
  }
  CloseLanguageFile(reader);
  return records;
}

TEST(LanguageWriterTest, WritesTheWorkedExample) {
  Scratch scratch;
  const std::string name = scratch.Path("X.RAL");
  LanguageWriter writer;
  ASSERT_EQ(0, CreateLanguageFile(name, writer));
  ASSERT_EQ(0, WriteFileHead(writer, 3));
  for (const std::string& record : kExampleRecords) ASSERT_EQ(0, AppendPrompt(writer, record));
  ASSERT_EQ(0, CloseLanguageFile(writer));
  const std::string bytes = ReadWholeFile(name);
  ASSERT_EQ(871u, bytes.size());
  EXPECT_EQ(std::string("\x03\x00\x52\x03\x5E\x03\x64\x03", 8), bytes.substr(0, 8));
  EXPECT_EQ(SignatureBlock(), bytes.substr(8, 839));
  EXPECT_EQ("\x0E\x59\x20\x43\x6F\x6E\x74\x69\x6E\x75\x65\xFF", bytes.substr(847, 12));
  EXPECT_EQ(BuildLanguageFile(kExampleRecords, SignatureBlock()), bytes);
  EXPECT_EQ(std::vector<std::string>{"X.RAL"}, ListDirectory(scratch.directory));
}

TEST(LanguageWriterTest, SevenHundredPromptsStartAfterTheHead) {
  Scratch scratch;
  LanguageWriter writer;
  ASSERT_EQ(0, CreateLanguageFile(scratch.Path("X.RAL"), writer));
  ASSERT_EQ(0, WriteFileHead(writer, 700));
  for (int prompt = 0; prompt < 700; ++prompt) ASSERT_EQ(0, AppendPrompt(writer, "\x07"));
  ASSERT_EQ(0, CloseLanguageFile(writer));
  const std::string bytes = ReadWholeFile(scratch.Path("X.RAL"));
  EXPECT_EQ(std::string("\xBC\x02\xC9\x08", 4), bytes.substr(0, 4));  // 700, slot 2249
  EXPECT_EQ(SignatureBlock(), bytes.substr(1402, 839));
  EXPECT_EQ(2241u + 700u, bytes.size());
}

TEST(LanguageWriterTest, RefusesWhatTheOffsetsCannotHold) {
  Scratch scratch;
  LanguageWriter writer;
  ASSERT_EQ(0, CreateLanguageFile(scratch.Path("X.RAL"), writer));
  EXPECT_EQ(kLanguageFileTooLarge, WriteFileHead(writer, 32220));  // record 1 above 65280
  ASSERT_EQ(0, WriteFileHead(writer, 32219));
  EXPECT_EQ(0, AppendPrompt(writer, std::string(255, 'x')));  // ends at 65280 + 255
  EXPECT_EQ(kLanguageFileTooLarge, AppendPrompt(writer, "y"));  // would begin above 65280
  DiscardLanguageFile(writer);

  LanguageWriter small;
  ASSERT_EQ(0, CreateLanguageFile(scratch.Path("X.RAL"), small));
  ASSERT_EQ(0, WriteFileHead(small, 1));
  EXPECT_EQ(0, AppendPrompt(small, "a"));
  EXPECT_EQ(kLanguageFileTooLarge, AppendPrompt(small, "b"));  // more prompts than the count
  DiscardLanguageFile(small);
  EXPECT_TRUE(ListDirectory(scratch.directory).empty());
}

TEST(LanguageWriterTest, DiscardKeepsThePreviousFile) {
  Scratch scratch;
  const std::string name = scratch.Path("X.RAL");
  WriteWholeFile(name, "previous");
  LanguageWriter writer;
  ASSERT_EQ(0, CreateLanguageFile(name, writer));
  ASSERT_EQ(0, WriteFileHead(writer, 1));
  ASSERT_EQ(0, AppendPrompt(writer, "\x07new"));
  DiscardLanguageFile(writer);
  EXPECT_EQ("previous", ReadWholeFile(name));
  EXPECT_EQ(std::vector<std::string>{"X.RAL"}, ListDirectory(scratch.directory));
}

TEST(LanguageReaderTest, ReadsTheWorkedExample) {
  Scratch scratch;
  WriteWholeFile(scratch.Path("X.RAL"), BuildLanguageFile(kExampleRecords, SignatureBlock()));
  int code = -1;
  EXPECT_EQ(kExampleRecords, ReadAll(scratch.Path("X.RAL"), code));
  EXPECT_EQ(0, code);
}

TEST(LanguageReaderTest, Layouts) {
  struct Row {
    const char* what;
    std::vector<std::string> records;
    std::string signature;
    std::vector<std::string> expected;
  } rows[] = {
      {"no signature block", kExampleRecords, "", kExampleRecords},
      {"something else between index and records", kExampleRecords, "junk", kExampleRecords},
      {"one prompt runs to the end", {"\x07Only one"}, SignatureBlock(), {"\x07Only one"}},
      {"a 256-byte record gives its first 255", {std::string(256, 'r'), "\x07"}, "",
       {std::string(255, 'r'), "\x07"}},
      {"an empty record between two", {"\x07" "a", "", "\x07" "b"}, "", {"\x07" "a", "", "\x07" "b"}},
      {"no prompts", {}, SignatureBlock(), {}},
  };
  for (const Row& row : rows) {
    Scratch scratch;
    WriteWholeFile(scratch.Path("X.RAL"), BuildLanguageFile(row.records, row.signature));
    int code = -1;
    EXPECT_EQ(row.expected, ReadAll(scratch.Path("X.RAL"), code)) << row.what;
    EXPECT_EQ(0, code) << row.what;
  }
}

TEST(LanguageReaderTest, RefusesCorruptFiles) {
  const std::string good = BuildLanguageFile(kExampleRecords, "");
  std::string decreasing = good;
  decreasing[4] = '\x00';  // slot 2 -> offset 0, below the start of prompt 1
  std::string beyondEnd = good;
  beyondEnd[7] = '\x7F';  // slot 3 far beyond the end of the file
  std::string firstBeyond = BuildLanguageFile({"\x07" "a"}, "");
  firstBeyond[3] = '\x40';  // slot 1 beyond the end
  struct Row { const char* what; std::string bytes; } rows[] = {
      {"empty file", ""},
      {"one byte", "\x01"},
      {"shorter than its index", std::string("\x03\x00\x08\x00\x09", 5)},
      {"longer than 65535 bytes", BuildLanguageFile({std::string(65535, 'x')}, "")},
      {"a slot below the record before it", decreasing},
      {"a slot beyond the end", beyondEnd},
      {"the first slot beyond the end", firstBeyond},
  };
  for (const Row& row : rows) {
    Scratch scratch;
    WriteWholeFile(scratch.Path("X.RAL"), row.bytes);
    int code = 0;
    ReadAll(scratch.Path("X.RAL"), code);
    EXPECT_EQ(kCorruptLanguageFile, code) << row.what;
  }
}

TEST(LanguageReaderTest, OpenFailuresGiveTheSystemCode) {
  Scratch scratch;
  LanguageReader reader;
  EXPECT_EQ(ENOENT, OpenLanguageFile(scratch.Path("NONE.RAL"), reader));
  EXPECT_EQ(EISDIR, OpenLanguageFile(scratch.directory, reader));
  EXPECT_EQ(ENOTDIR, OpenLanguageFile("/dev/null/X.RAL", reader));
}

}  // namespace
