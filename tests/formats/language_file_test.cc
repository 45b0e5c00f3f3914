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

// The golden block, made by hand, has the layout of the block: title,
// frame, rows; and it is the block the writer puts into every file.
TEST(SignatureBlockTest, IsTheGoldenBlock) {
  const std::string& block = kSignature;
  EXPECT_EQ(block, SignatureBlock());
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

// Every record of the file `bytes`, as the reader delivers them; `fault`
// says why the reader refused the file, and is "" when it did not.
std::vector<std::string> ReadAll(const std::string& bytes, std::string& fault) {
  std::vector<std::string> records;
  LanguageReader reader;
  fault.clear();
  bool ok = ReadFileHead(bytes, reader, fault);
  std::string_view record;
  while (ok && reader.recordsRead < reader.promptCount) {
    ok = ReadRecord(reader, record, fault);
    if (ok) records.emplace_back(record);
  }
  return records;
}

// The records built into a file by the writer; "" when it refuses one.
std::string WriteAll(const std::vector<std::string>& records) {
  LanguageWriter writer;
  std::string fault;
  if (!WriteFileHead(writer, static_cast<uint16_t>(records.size()), fault)) return "";
  for (const std::string& record : records) {
    if (!AppendRecord(writer, record, fault)) return "";
  }
  return writer.bytes;
}

TEST(LanguageWriterTest, WritesTheThreePromptFile) {
  const std::string bytes = WriteAll(kThreePrompts);
  ASSERT_EQ(871u, bytes.size());
  EXPECT_EQ(std::string("\x03\x00\x52\x03\x5E\x03\x64\x03", 8), bytes.substr(0, 8));
  EXPECT_EQ(kSignature, bytes.substr(8, 839));
  EXPECT_EQ("\x0E\x59\x20\x43\x6F\x6E\x74\x69\x6E\x75\x65\xFF", bytes.substr(847, 12));
  EXPECT_EQ(BuildLanguageFile(kThreePrompts), bytes);
}

TEST(LanguageWriterTest, SevenHundredPromptsStartAfterTheHead) {
  const std::string bytes = WriteAll(std::vector<std::string>(700, "\x07"));
  EXPECT_EQ(std::string("\xBC\x02\xC9\x08", 4), bytes.substr(0, 4));  // 700, slot 2249
  EXPECT_EQ(kSignature, bytes.substr(1402, 839));
  EXPECT_EQ(2241u + 700u, bytes.size());
}

TEST(LanguageWriterTest, RefusesWhatTheOffsetsCannotHold) {
  LanguageWriter writer;
  std::string fault;
  // Every record holds its colour byte at least: with 21481 prompts the
  // last would begin at byte 65283.
  EXPECT_FALSE(WriteFileHead(writer, 21481, fault));
  EXPECT_EQ("21481 prompts do not fit a language file: after its index and the signature block, and with one byte "
            "for each record before it (every record holds at least its colour byte), the last record would begin "
            "at byte 65283, beyond byte 65280, the last at which a record may begin; a language file holds at most "
            "21480 prompts",
            fault);
  ASSERT_TRUE(WriteFileHead(writer, 21480, fault));  // the head ends at 43801
  for (int record = 0; record < 85; ++record) ASSERT_TRUE(AppendRecord(writer, std::string(255, 'x'), fault));
  EXPECT_FALSE(AppendRecord(writer, "y", fault));  // would begin above 65280
  EXPECT_EQ("prompt 86 does not fit: its record would begin at byte 65476, 196 bytes beyond byte 65280, "
            "the last at which a record may begin",
            fault);
  EXPECT_EQ(65476u, writer.bytes.size());

  // 253 prompts: the head ends at 1347, and 250 records of 255 bytes, one
  // of 100 and one of 83 put the last at 65280, the highest start, where a
  // record of 255 bytes ends the file at byte 65535.
  LanguageWriter full;
  ASSERT_TRUE(WriteFileHead(full, 253, fault));
  for (int record = 0; record < 250; ++record) ASSERT_TRUE(AppendRecord(full, std::string(255, 'x'), fault));
  ASSERT_TRUE(AppendRecord(full, std::string(100, 'x'), fault));
  ASSERT_TRUE(AppendRecord(full, std::string(83, 'x'), fault));
  EXPECT_EQ(kHighestRecordStart, full.bytes.size());
  LanguageWriter overlong = full;
  EXPECT_TRUE(AppendRecord(full, std::string(255, 'x'), fault));
  EXPECT_EQ(kLongestLanguageFile, full.bytes.size());
  // The length is guarded too: a record longer than any line gives would
  // end the file beyond its 16-bit length.
  EXPECT_FALSE(AppendRecord(overlong, std::string(300, 'x'), fault));
  EXPECT_EQ("prompt 253 does not fit: its record of 300 bytes would end the file at byte 65580, "
            "45 bytes beyond 65535, the most a language file can hold",
            fault);

  LanguageWriter small;
  ASSERT_TRUE(WriteFileHead(small, 1, fault));
  EXPECT_TRUE(AppendRecord(small, "a", fault));
  EXPECT_FALSE(AppendRecord(small, "b", fault));  // more prompts than the count
}

TEST(LanguageReaderTest, ReadsTheThreePromptFile) {
  std::string fault;
  EXPECT_EQ(kThreePrompts, ReadAll(BuildLanguageFile(kThreePrompts), fault));
  EXPECT_EQ("", fault);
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
    std::string fault;
    EXPECT_EQ(row.expected, ReadAll(BuildLanguageFile(row.records, row.signature), fault)) << row.what;
    EXPECT_EQ("", fault) << row.what;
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
  struct Row { std::string bytes; const char* fault; } rows[] = {
      {"", "the file is 0 bytes long, too short for the 2-byte prompt count that a language file begins with"},
      {"\x01", "the file is 1 byte long, too short for the 2-byte prompt count that a language file begins with"},
      {std::string("\x03\x00\x08\x00\x09", 5),
       "the file is 5 bytes long, too short for the index of its 3 prompts, which ends at byte 8"},
      {BuildLanguageFile({std::string(65535, 'x')}, ""), "the file is longer than 65535 bytes, the most a language file can be"},
      // Slot 2 made to point back to the start of the file.
      {decreasing, "slot 2 (byte 4) points to byte 0, before byte 8, where prompt 1 begins"},
      // Slot 3 made to point far beyond the file's 32 bytes.
      {beyondEnd, "slot 3 (byte 6) points to byte 32411, beyond the end of the file (32 bytes)"},
      {firstBeyond, "slot 1 (byte 2) points to byte 16324, beyond the end of the file (6 bytes)"},
  };
  for (const Row& row : rows) {
    std::string fault;
    ReadAll(row.bytes, fault);
    EXPECT_EQ(row.fault, fault);
  }
}

// A reader never delivers a record that was not asked for, nor reads past
// the last one.
TEST(LanguageReaderTest, StopsAfterTheLastRecord) {
  const std::string bytes = BuildLanguageFile({"\x07" "a"}, "");
  LanguageReader reader;
  std::string fault;
  ASSERT_TRUE(ReadFileHead(bytes, reader, fault));
  std::string_view record;
  ASSERT_TRUE(ReadRecord(reader, record, fault));
  EXPECT_FALSE(ReadRecord(reader, record, fault));
}

}  // namespace
