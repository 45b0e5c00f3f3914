#include "convert/preview.h"

#include <gtest/gtest.h>

#include <string>

#include "convert/convert.h"
#include "formats/preview_page.h"

namespace {

// The page shows the colour and the text that Decompile writes into the
// text form for the same record, whatever form the record has.
TEST(PreviewRecordTest, ThePageReadsRecordsAsDecompileDoes) {
  struct Row { uint16_t prompt; std::string record; } rows[] = {
      {1, "\x0EY More?\xFF"},
      {68, "\x0EYNQ OK\xFF"},
      {5, "\x07Hi\r\n"},
      {603, "\x0E\xFF"},              // bare keyed, on a prompt with keys
      {3, "\x0E\xFF"},                // and on one without
      {3, "\x0E" "abc\xFF"},          // keyed without a blank
      {3, "\x0E a b\xFF"},            // keyed, begins with a blank
      {3, "\x0E" "ABCDEFGHIJ x\xFF"},  // more keys than the keys column holds
      {1, "\x0EHello"},               // a keyed prompt's plain record
      {7, "\x07"},
      {7, ""},
      {9, std::string("\x07" "a\0b", 4)},
  };
  PromptFields fields;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.record);
    RecordToFields(row.prompt, row.record, fields);
    const PagePrompt prompt = ReadPagePrompt(row.prompt, row.record);
    EXPECT_EQ(fields.colour, prompt.colour);
    EXPECT_EQ(fields.text, prompt.text);
  }
}

}  // namespace
