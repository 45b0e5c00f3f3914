#include "formats/language_file.h"

#include <gtest/gtest.h>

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

// A file of three prompts: a keyed one with one key, a keyed one with a
// short text, and a plain one that runs to the end of the file (871 bytes
// in all with the signature block).
const std::vector<std::string> kThreePrompts = {
    "\x0EY Continue\xFF",
    "\x07N No\xFF",
    "\x1FHello",
};

// Every record of the file `bytes`, as the reader delivers them; `ok` is
// false when the reader refuses the file.
std::vector<std::string> ReadAll(const std::string& bytes, bool& ok) {
  std::vector<std::string> records;
  LanguageReader reader;
  ok = ReadFileHead(bytes, reader);
  std::string_view record;
  while (ok && reader.recordsRead < reader.promptCount) {
    ok = ReadRecord(reader, record);
    if (ok) records.emplace_back(record);
  }
  return records;
}

// The records built into a file by the writer; "" when it refuses one.
std::string WriteAll(const std::vector<std::string>& records) {
  LanguageWriter writer;
  if (!WriteFileHead(writer, static_cast<uint16_t>(records.size()))) return "";
  for (const std::string& record : records) {
    if (!AppendRecord(writer, record)) return "";
  }
  return writer.bytes;
}

TEST(LanguageWriterTest, WritesTheThreePromptFile) {
  const std::string bytes = WriteAll(kThreePrompts);
  ASSERT_EQ(871u, bytes.size());
  EXPECT_EQ(std::string("\x03\x00\x52\x03\x5E\x03\x64\x03", 8), bytes.substr(0, 8));
  EXPECT_EQ(SignatureBlock(), bytes.substr(8, 839));
  EXPECT_EQ("\x0E\x59\x20\x43\x6F\x6E\x74\x69\x6E\x75\x65\xFF", bytes.substr(847, 12));
  EXPECT_EQ(BuildLanguageFile(kThreePrompts, SignatureBlock()), bytes);
}

TEST(LanguageWriterTest, SevenHundredPromptsStartAfterTheHead) {
  const std::string bytes = WriteAll(std::vector<std::string>(700, "\x07"));
  EXPECT_EQ(std::string("\xBC\x02\xC9\x08", 4), bytes.substr(0, 4));  // 700, slot 2249
  EXPECT_EQ(SignatureBlock(), bytes.substr(1402, 839));
  EXPECT_EQ(2241u + 700u, bytes.size());
}

TEST(LanguageWriterTest, RefusesWhatTheOffsetsCannotHold) {
  LanguageWriter writer;
  EXPECT_FALSE(WriteFileHead(writer, 32220));  // record 1 would begin above 65280
  ASSERT_TRUE(WriteFileHead(writer, 32219));
  EXPECT_TRUE(AppendRecord(writer, std::string(255, 'x')));  // begins at 65279
  EXPECT_FALSE(AppendRecord(writer, "y"));                   // would begin above 65280
  EXPECT_EQ(65534u, writer.bytes.size());

  // 253 prompts: the head ends at 1347, and 250 records of 255 bytes, one
  // of 100 and one of 83 put the last at 65280, the highest start, where a
  // record of 255 bytes ends the file at byte 65535.
  LanguageWriter full;
  ASSERT_TRUE(WriteFileHead(full, 253));
  for (int record = 0; record < 250; ++record) ASSERT_TRUE(AppendRecord(full, std::string(255, 'x')));
  ASSERT_TRUE(AppendRecord(full, std::string(100, 'x')));
  ASSERT_TRUE(AppendRecord(full, std::string(83, 'x')));
  EXPECT_EQ(kHighestRecordStart, full.bytes.size());
  EXPECT_TRUE(AppendRecord(full, std::string(255, 'x')));
  EXPECT_EQ(kLongestLanguageFile, full.bytes.size());

  LanguageWriter small;
  ASSERT_TRUE(WriteFileHead(small, 1));
  EXPECT_TRUE(AppendRecord(small, "a"));
  EXPECT_FALSE(AppendRecord(small, "b"));  // more prompts than the count
}

TEST(LanguageReaderTest, ReadsTheThreePromptFile) {
  bool ok = false;
  EXPECT_EQ(kThreePrompts, ReadAll(BuildLanguageFile(kThreePrompts, SignatureBlock()), ok));
  EXPECT_TRUE(ok);
}

TEST(LanguageReaderTest, Layouts) {
  struct Row {
    const char* what;
    std::vector<std::string> records;
    std::string signature;
    std::vector<std::string> expected;
  } rows[] = {
      {"no signature block", kThreePrompts, "", kThreePrompts},
      {"something else between index and records", kThreePrompts, "junk", kThreePrompts},
      {"one prompt runs to the end", {"\x07Only one"}, SignatureBlock(), {"\x07Only one"}},
      {"a 256-byte record gives its first 255", {std::string(256, 'r'), "\x07"}, "",
       {std::string(255, 'r'), "\x07"}},
      {"an empty record between two", {"\x07" "a", "", "\x07" "b"}, "", {"\x07" "a", "", "\x07" "b"}},
      {"no prompts", {}, SignatureBlock(), {}},
  };
  for (const Row& row : rows) {
    bool ok = false;
    EXPECT_EQ(row.expected, ReadAll(BuildLanguageFile(row.records, row.signature), ok)) << row.what;
    EXPECT_TRUE(ok) << row.what;
  }
}

TEST(LanguageReaderTest, RefusesCorruptFiles) {
  const std::string good = BuildLanguageFile(kThreePrompts, "");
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
    bool ok = true;
    ReadAll(row.bytes, ok);
    EXPECT_FALSE(ok) << row.what;
  }
}

// A reader never delivers a record that was not asked for, nor reads past
// the last one.
TEST(LanguageReaderTest, StopsAfterTheLastRecord) {
  const std::string bytes = BuildLanguageFile({"\x07" "a"}, "");
  LanguageReader reader;
  ASSERT_TRUE(ReadFileHead(bytes, reader));
  std::string_view record;
  ASSERT_TRUE(ReadRecord(reader, record));
  EXPECT_FALSE(ReadRecord(reader, record));
}

}  // namespace
