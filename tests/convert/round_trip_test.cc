// Round trips through both conversions, on files in a scratch directory.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "convert/convert.h"
#include "convert/statuses.h"
#include "formats/hot_keys.h"
#include "formats/language_file.h"
#include "test_support.h"

namespace {

std::vector<std::string> ReadRecords(const std::string& name) {
  const std::string bytes = ReadWholeFile(name);
  std::vector<std::string> records;
  LanguageReader reader;
  if (!ReadFileHead(bytes, reader)) return {"<unreadable>"};
  std::string_view record;
  while (reader.recordsRead < reader.promptCount && ReadRecord(reader, record)) {
    records.emplace_back(record);
  }
  return records;
}

// A random record that survives both conversions, with a text of at most
// `longestText` bytes: exactly the expected keys (none a blank or filler;
// escaped ones allowed), and a keyless record not ending in the key marker.
std::string StableRecord(std::mt19937& random, uint16_t prompt, size_t longestText) {
  std::string record(1, static_cast<char>(random()));
  const int keys = ExpectedKeys(prompt);
  for (int k = 0; k < keys; ++k) {
    char key = static_cast<char>(random());
    record += key == ' ' || key == '\xB0' ? '$' : key;
  }
  if (keys > 0) record += ' ';
  const size_t room = 255 - record.size() - (keys > 0 ? 1 : 0);
  size_t length = random() % (std::min(room, longestText) + 1);
  for (size_t i = 0; i < length; ++i) record += static_cast<char>(random());
  if (keys > 0) {
    record += '\xFF';
  } else if (record.size() > 1 && record.back() == '\xFF') {
    record.back() = 'x';
  }
  return record;
}

TEST(RoundTripTest, GeneratedLanguageFilesComeBackUnchanged) {
  std::mt19937 random(7);
  RecordingReporter reporter;
  for (int round = 0; round < 40; ++round) {
    const uint16_t count = round == 0 ? 999 : static_cast<uint16_t>(1 + random() % 700);
    // Texts short enough on average for the file to stay within 65535 bytes.
    const size_t longestText = (kLongestLanguageFile - 2 * count - 841) / count - 10;
    std::vector<std::string> records;
    for (uint16_t p = 1; p <= count; ++p) {
      records.push_back(StableRecord(random, p, random() % 8 == 0 ? 255 : longestText / 2));
    }
    Scratch scratch;
    WriteWholeFile(scratch.Path("A.RAL"), BuildLanguageFile(records, SignatureBlock()));
    ASSERT_EQ(0, Decompile(scratch.Path("A.RAL"), scratch.Path("A.DAT"), reporter).code) << round;
    ASSERT_EQ(0, Compile(scratch.Path("A.DAT"), scratch.Path("B.RAL"), reporter).code) << round;
    EXPECT_EQ(records, ReadRecords(scratch.Path("B.RAL"))) << round;
    EXPECT_EQ(ReadWholeFile(scratch.Path("A.RAL")), ReadWholeFile(scratch.Path("B.RAL"))) << round;
  }
}

TEST(RoundTripTest, AnEditedTextFormIsStableOnceCompiled) {
  const std::string f5 = "\xB0\xB0\xB0\xB0\xB0";
  const std::string text =
      ";edited by hand\r\n"
      "lines=$5\r\n"
      "001 0E 1:Y" + f5 + ": More? $1b[1m\r\n"
      ";between\r\n"
      " 02 0f 1:\xB0Q\xB0: x$\r\n"
      "003 07 junk here!Hi $24 and $$41\r\n"
      "+04 1F 0:\r\n"
      "$05 70 0:" + f5 + "\xB0: tail$0\r\n";
  Scratch scratch;
  RecordingReporter reporter;
  WriteWholeFile(scratch.Path("A.DAT"), text);
  ASSERT_EQ(0, Compile(scratch.Path("A.DAT"), scratch.Path("A.RAL"), reporter).code);
  std::vector<std::string> first = ReadRecords(scratch.Path("A.RAL"));
  ASSERT_EQ(0, Decompile(scratch.Path("A.RAL"), scratch.Path("B.DAT"), reporter).code);
  ASSERT_EQ(0, Compile(scratch.Path("B.DAT"), scratch.Path("B.RAL"), reporter).code);
  EXPECT_EQ(first, ReadRecords(scratch.Path("B.RAL")));
  EXPECT_EQ((std::vector<std::string>{"\x0EY More? \x1F[1m\xFF", "\x0FQ x$\xFF", "\x07Hi $ and \xF4" "1",
                                      "\x1F", "\x70tail$0"}),
            first);
}

TEST(RoundTripTest, UnstableLinesAreNotMended) {
  // One key count written, two keys given: compiled as written, and the
  // decompiled line then shows the two keys, which does not compile again.
  Scratch scratch;
  RecordingReporter reporter;
  WriteWholeFile(scratch.Path("A.DAT"), "LINES=1\r\n001 0E 1:YN\xB0\xB0\xB0\xB0: go\r\n");
  ASSERT_EQ(0, Compile(scratch.Path("A.DAT"), scratch.Path("A.RAL"), reporter).code);
  EXPECT_EQ(std::vector<std::string>{"\x0EYN go\xFF"}, ReadRecords(scratch.Path("A.RAL")));
  ASSERT_EQ(0, Decompile(scratch.Path("A.RAL"), scratch.Path("B.DAT"), reporter).code);
  EXPECT_EQ(kMalformedTextForm, Compile(scratch.Path("B.DAT"), scratch.Path("B.RAL"), reporter).code);
}

}  // namespace
