#include "formats/prompt_record.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Every form a record takes, and the odd ones the board reads all the same.
TEST(ReadPromptRecordTest, Forms) {
  struct Row {
    std::string record;
    uint8_t colour;
    bool keyed;
    bool separated;
    std::string keys;
    std::string text;
  } rows[] = {
      {"\x0EY More?\xFF", 0x0E, true, true, "Y", "More?"},
      {"\x0EYNQ OK go\xFF", 0x0E, true, true, "YNQ", "OK go"},      // blanks in the text stay
      {"\x07Hi\r\n", 0x07, false, false, "", "Hi\r\n"},
      {"\x07", 0x07, false, false, "", ""},                         // colour alone
      {"", 0x00, false, false, "", ""},                             // empty: colour 00, no text
      {"\x0E\xFF", 0x0E, true, false, "", ""},                      // bare keyed
      {"\x0E" "abc\xFF", 0x0E, true, false, "", "abc"},             // keyed without a blank: all text
      {"\x0E a b\xFF", 0x0E, true, true, "", "a b"},                // keyed, begins with a blank
      {"\x07" "ab \xFF", 0x07, true, true, "ab", ""},               // a text ending in 0xFF reads as keyed
      {"\x0E" "ABCDEFGHIJ x\xFF", 0x0E, true, true, "ABCDEFGHIJ", "x"},  // keys are never cut
      {std::string("\x07" "a\0b", 4), 0x07, false, false, "", std::string("a\0b", 3)},
      {"\xFF\xFF", 0xFF, true, false, "", ""},                      // a colour byte of 0xFF is a colour
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.record);
    const PromptRecord prompt = ReadPromptRecord(row.record);
    EXPECT_EQ(row.colour, prompt.colour);
    EXPECT_EQ(row.keyed, prompt.keyed);
    EXPECT_EQ(row.separated, prompt.separated);
    EXPECT_EQ(row.keys, prompt.keys);
    EXPECT_EQ(row.text, prompt.text);
  }
}

}  // namespace
