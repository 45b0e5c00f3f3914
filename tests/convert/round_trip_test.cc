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
  std::string fault;
  if (!ReadFileHead(bytes, reader, fault)) return {"<unreadable>"};
  std::string_view record;
  while (reader.recordsRead < reader.promptCount && ReadRecord(reader, record, fault)) {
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
    // The first two rounds cross prompt 999 and 9999, where the number column widens.
    const uint16_t count = round == 0 ? 1500 : round == 1 ? 10001 : static_cast<uint16_t>(1 + random() % 700);
    // Texts short enough on average for the file to stay within 65535 bytes;
    // now and then a long one, where there is room for it.
    const size_t perPrompt = (kLongestLanguageFile - 2 * count - 841) / count;
    const size_t longestText = perPrompt > 10 ? perPrompt - 10 : 0;
    std::vector<std::string> records;
    for (uint16_t p = 1; p <= count; ++p) {
      records.push_back(StableRecord(random, p, count <= 700 && random() % 8 == 0 ? 255 : longestText / 2));
    }
    Scratch scratch;
    WriteWholeFile(scratch.Path("A.RAL"), BuildLanguageFile(records));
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
      "003 07 junk her: Hi $24 and $$41\r\n"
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
  EXPECT_EQ((std::vector<std::string>{"\x0EY More? \x1B[1m\xFF", "\x0FQ x$\xFF", "\x07Hi $ and $A", "\x1F",
                                      "\x70tail$0"}),
            first);
}

// Two keys on a prompt that takes one would compile to a language file
// whose text form could not come back: such a line is refused, where it is.
TEST(RoundTripTest, KeysThatCouldNotComeBackAreRefused) {
  Scratch scratch;
  RecordingReporter reporter;
  WriteWholeFile(scratch.Path("A.DAT"), "LINES=1\r\n001 0E 1:YN\xB0\xB0\xB0\xB0: go\r\n");
  EXPECT_EQ(kMalformedTextForm, Compile(scratch.Path("A.DAT"), scratch.Path("A.RAL"), reporter).code);
  ASSERT_EQ(1u, reporter.diagnostics.size());
  EXPECT_EQ(2u, reporter.diagnostics[0].line);
  EXPECT_EQ(10u, reporter.diagnostics[0].column);
  EXPECT_EQ(std::vector<std::string>{"A.DAT"}, ListDirectory(scratch.directory));
}

}  // namespace
