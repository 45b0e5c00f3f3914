#include "formats/preview_page.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const std::string kDot = "\xC2\xB7";  // how a blank at the end shows

std::string Mark(const char* hex) { return std::string("<span class=\"c\">$") + hex + "</span>"; }

std::string Screen(std::string_view text) {
  std::string html;
  AppendScreenText(html, text);
  return html;
}

TEST(ScreenTextTest, BytesAsTheCallerSeesThem) {
  struct Row { std::string text; std::string html; } rows[] = {
      {"", ""},
      {"Hello, caller", "Hello, caller"},
      {"<b>&amp;\"'", "&lt;b&gt;&amp;amp;&quot;&#39;"},   // markup in a prompt is text
      {"$24 costs $5", "$24 costs $5"},                  // "$" is a plain character here
      {"a\r\nb", "a<br />b"},
      {"a\rb", "a<br class=\"cr\" />b"},
      {"a\nb", "a<br class=\"lf\" />b"},
      {"\n\r", "<br class=\"lf\" /><br class=\"cr\" />"},  // LF CR is no pair
      {"\r\n\r\n", "<br /><br />"},
      {"\x1B[0m", Mark("1B") + "[0m"},
      {std::string("\x00\x07\x09\x1F\x7F", 5), Mark("00") + Mark("07") + Mark("09") + Mark("1F") + Mark("7F")},
      // CP437 glyphs: light shade, box corner, C cedilla, and 0xFF, a no-break space.
      {"\xB0\xC9\x80\xFF", "\xE2\x96\x91\xE2\x95\x94\xC3\x87\xC2\xA0"},
      {"Password: ", "Password:<span class=\"end\">" + kDot + "</span>"},
      {"a  ", "a<span class=\"end\">" + kDot + kDot + "</span>"},
      {"   ", "<span class=\"end\">" + kDot + kDot + kDot + "</span>"},
      {" a b", " a b"},                                  // inner and leading blanks stay blanks
      {"Name: \r\n", "Name: <br />"},                    // a blank before a line end is not the last
      {"x\r", "x<br class=\"cr\" />"},
  };
  for (const Row& row : rows) EXPECT_EQ(row.html, Screen(row.text)) << row.text;
}

// The screen cell shows a text as a caller's ANSI terminal of 80 columns
// does.
TEST(ScreenTest, ColoursRowsAndClearingAsOnTheCallersScreen) {
  const auto sgr = [](const char* sequence) { return std::string("<span class=\"e\" title=\"$1B") + sequence + "\"></span>"; };
  const auto colour = [](const char* classes) { return std::string("<span class=\"") + classes + "\">"; };
  const std::string x80(80, 'x');
  const std::string wrap = "<br class=\"w\" />";
  struct Row { std::string text; uint8_t colour; std::string html; } rows[] = {
      {"Hi", 0x0E, colour("fE b0") + "Hi</span>"},
      // Bold as high intensity, then a reset to light grey on black.
      {"\x1B[1;33mYes\x1B[0m no", 0x07,
       colour("f7 b0") + "</span>" + sgr("[1;33m") + colour("fE b0") + "Yes</span>" + sgr("[0m") + colour("f7 b0") +
           " no</span>"},
      {"\x1B[0;1;44m Menu", 0x0F, colour("fF b0") + "</span>" + sgr("[0;1;44m") + colour("fF b1") + " Menu</span>"},
      {"\x1B[5;31mX\x1B[25;22;39;49mY", 0x1F,
       colour("fF b1") + "</span>" + sgr("[5;31m") + colour("fC b1 k") + "X</span>" + sgr("[25;22;39;49m") +
           colour("f7 b0") + "Y</span>"},
      {"\x1B[mX", 0x1F, colour("fF b1") + "</span>" + sgr("[m") + colour("f7 b0") + "X</span>"},
      // Other sequences, and one cut short, are not interpreted.
      {"\x1B[2J\x1B[1;3", 0x07,
       colour("f7 b0") + Mark("1B") + "[2J" + Mark("1B") + "[1;3</span>"},
      // A row of 80 characters goes on on the next; a line end at its end does not.
      {x80 + "yz", 0x07, colour("f7 b0") + x80 + wrap + "yz</span>"},
      {x80 + "\r\n" + x80, 0x07, colour("f7 b0") + x80 + "<br />" + x80 + "</span>"},
      {std::string(79, 'x') + "   ", 0x07,
       colour("f7 b0") + std::string(79, 'x') + "<span class=\"end\">" + kDot + wrap + kDot + kDot + "</span></span>"},
      // Control bytes take no column; a form feed clears the screen.
      {x80 + "\x07y", 0x07, colour("f7 b0") + x80 + Mark("07") + wrap + "y</span>"},
      {"Bye\x0CMenu", 0x07, colour("f7 b0") + "Bye" + Mark("0C") + "<span class=\"ff\"></span>Menu</span>"},
      {std::string(60, 'x') + "\x0C" + std::string(60, 'x'), 0x07,
       colour("f7 b0") + std::string(60, 'x') + Mark("0C") + "<span class=\"ff\"></span>" + std::string(60, 'x') + "</span>"},
  };
  for (const Row& row : rows) {
    std::string html;
    AppendScreen(html, row.text, row.colour);
    EXPECT_EQ(row.html, html) << row.text;
  }
}

TEST(FileNameTest, Utf8WhenValidElseCp437) {
  struct Row { std::string name; std::string html; } rows[] = {
      {"ENGLISH.DAT", "ENGLISH.DAT"},
      {"\xC3\x9C" "BER.DAT", "\xC3\x9C" "BER.DAT"},      // valid UTF-8 stays
      {"\x9A" "BER.DAT", "\xC3\x9C" "BER.DAT"},          // CP437 0x9A is the same letter
      {"<A&B>\".DAT", "&lt;A&amp;B&gt;&quot;.DAT"},
      {"A\x01.DAT", "A\xEF\xBF\xBD.DAT"},                // a control byte is replaced
      {"A\xC2\x85.DAT", "A\xEF\xBF\xBD.DAT"},            // so is a C1 control in UTF-8
  };
  for (const Row& row : rows) {
    std::string html;
    AppendFileName(html, row.name);
    EXPECT_EQ(row.html, html) << row.name;
  }
}

// A page prompt is its record as ReadPromptRecord reads it, with the keys
// its number takes.
TEST(ReadPagePromptTest, TheRecordAsReadAndTheKeysItTakes) {
  const PagePrompt prompt = ReadPagePrompt(326, "\x1FYN Sure? \xFF");
  EXPECT_EQ(326, prompt.number);
  EXPECT_EQ(2, prompt.takesKeys);
  EXPECT_EQ(0x1F, prompt.colour);
  EXPECT_TRUE(prompt.keyed);
  EXPECT_EQ("YN", prompt.keys);
  EXPECT_EQ("Sure? ", prompt.text);
  EXPECT_EQ(0, ReadPagePrompt(3, "\x07x").takesKeys);
}

TEST(PageRowTest, Rows) {
  const std::string number = "<td class=\"n\"><a href=\"#p";
  struct Row { std::string record; uint16_t number; std::string html; } rows[] = {
      {"\x0EY Go on? \xFF", 1,
       "<tr id=\"p1\">" + number + "1\">001</a></td><td class=\"a\">0E<br /><span class=\"d\">yellow on black</span></td>"
       "<td class=\"keys\"><span class=\"key\">Y</span> <span class=\"d\">takes 1</span></td>"
       "<td class=\"scr\"><span class=\"fE b0\">Go on?<span class=\"end\">" + kDot + "</span></span></td></tr>\n"},
      // Blink and background from the high nibble, high intensity from bit 3.
      {"\x9CWarning", 333,
       "<tr id=\"p333\">" + number + "333\">333</a></td><td class=\"a\">9C<br /><span class=\"d\">light red on blue, "
       "blinking</span></td><td class=\"keys\"></td>"
       "<td class=\"scr\"><span class=\"fC b1 k\">Warning</span></td></tr>\n"},
      {"\x70x", 7,
       "<tr id=\"p7\">" + number + "7\">007</a></td><td class=\"a\">70<br /><span class=\"d\">black on light grey</span>"
       "</td><td class=\"keys\"></td><td class=\"scr\"><span class=\"f0 b7\">x</span></td></tr>\n"},
      // More keys than the prompt takes, and a key that is a control byte.
      {"\x07YN\x01 x\xFF", 2,
       "<tr id=\"p2\">" + number + "2\">002</a></td><td class=\"a\">07<br /><span class=\"d\">light grey on black</span>"
       "</td><td class=\"keys\"><span class=\"key\">YN" + Mark("01") + "</span> <span class=\"d odd\">takes 1, has 3"
       "</span></td><td class=\"scr\"><span class=\"f7 b0\">x</span></td></tr>\n"},
      // A keyed record on a prompt that takes no keys, with no text.
      {"\x0F" "A \xFF", 10,
       "<tr id=\"p10\">" + number + "10\">010</a></td><td class=\"a\">0F<br /><span class=\"d\">white on black</span>"
       "</td><td class=\"keys\"><span class=\"key\">A</span> <span class=\"d odd\">takes 0, has 1</span></td>"
       "<td class=\"scr\"><span class=\"none\">no text</span></td></tr>\n"},
  };
  for (const Row& row : rows) {
    std::string html;
    AppendPageRow(html, ReadPagePrompt(row.number, row.record));
    EXPECT_EQ(row.html, html) << row.number;
  }
}

}  // namespace
