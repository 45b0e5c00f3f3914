#include "main/console.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(ConsoleTest, BannerAndUsageBytes) {
  EXPECT_EQ("LEXIMILL v1.0   The easy way to edit the RA language file.\r\n\r\n", BannerText());
  const std::string usage = UsageText();
  EXPECT_EQ(
      "\r\n"
      "Syntax : LEXIMILL /{Decompile|Compile} <file>\r\n"
      "\r\n"
      "/Decompile <file> without the extension, will create a file\r\n"
      "                  with the same name and the extension .DAT\r\n"
      "                  This file can be edited with your favourite editor.\r\n"
      "\r\n"
      "/Compile <file> without the extension will create a file\r\n"
      "                with the same name and the extension .RAL\r\n"
      "                This file is RA2.x ready.\r\n"
      "\r\n"
      "LEXIMILL will only handle 1 file at the time.\r\n",
      usage);
}

TEST(ParseCommandLineTest, ModeAndNames) {
  struct Row {
    std::vector<std::string> arguments;
    bool keepDirectoryCase;
    bool usage;
    Mode mode;
    const char* datName;
    const char* ralName;
  } rows[] = {
      {{}, true, true, Mode::kNone, "", ""},
      {{"/D", "a", "b"}, true, true, Mode::kNone, "", ""},
      {{"/x", "ENGLISH"}, true, false, Mode::kNone, "ENGLISH.DAT", "ENGLISH.RAL"},
      {{"D", "ENGLISH"}, true, false, Mode::kNone, "ENGLISH.DAT", "ENGLISH.RAL"},
      {{"/decompile", "english"}, true, false, Mode::kDecompile, "ENGLISH.DAT", "ENGLISH.RAL"},
      {{"-c", "english"}, true, false, Mode::kCompile, "ENGLISH.DAT", "ENGLISH.RAL"},
      {{"/Dx", "e"}, true, false, Mode::kDecompile, "E.DAT", "E.RAL"},
      {{"/D"}, true, false, Mode::kDecompile, ".DAT", ".RAL"},
      {{"/C", "english.ral"}, true, false, Mode::kCompile, "ENGLISH.RAL.DAT", "ENGLISH.RAL.RAL"},
      {{"/C", "c:\\ra\\lang\\english"}, true, false, Mode::kCompile,
       "C:\\RA\\LANG\\ENGLISH.DAT", "C:\\RA\\LANG\\ENGLISH.RAL"},
      {{"/D", "/home/sysop/ra/english"}, true, false, Mode::kDecompile,
       "/home/sysop/ra/ENGLISH.DAT", "/home/sysop/ra/ENGLISH.RAL"},
      {{"/D", "/home/sysop/ra/english"}, false, false, Mode::kDecompile,
       "/HOME/SYSOP/RA/ENGLISH.DAT", "/HOME/SYSOP/RA/ENGLISH.RAL"},
      {{"/D", "sub/"}, true, false, Mode::kDecompile, "sub/.DAT", "sub/.RAL"},
      {{"/D", "\x84ngl\x94sh"}, true, false, Mode::kDecompile, "\x84NGL\x94SH.DAT", "\x84NGL\x94SH.RAL"},
  };
  for (const Row& row : rows) {
    CommandLine commandLine = ParseCommandLine(row.arguments, row.keepDirectoryCase);
    std::string what = row.arguments.empty() ? "(none)" : row.arguments[0];
    EXPECT_EQ(row.usage, commandLine.showUsage) << what;
    EXPECT_EQ(row.mode, commandLine.mode) << what;
    EXPECT_EQ(row.datName, commandLine.datName) << what;
    EXPECT_EQ(row.ralName, commandLine.ralName) << what;
  }
}

TEST(ParseCommandLineTest, LongNamesKeepTheirExtension) {
  for (size_t length : {76u, 77u, 78u, 79u, 200u, 255u}) {
    CommandLine commandLine = ParseCommandLine({"/D", std::string(length, 'a')}, true);
    EXPECT_EQ(std::string(length, 'A') + ".DAT", commandLine.datName);
    EXPECT_EQ(std::string(length, 'A') + ".RAL", commandLine.ralName);
  }
}

TEST(ConsoleTest, ProgressLine) {
  struct Row { uint16_t current; uint16_t count; const char* text; } rows[] = {
      {1, 650, "Progress :   0.15%\r"},
      {1, 3, "Progress :  33.33%\r"},
      {2, 3, "Progress :  66.67%\r"},
      {3, 3, "Progress : 100.00%\r"},
      {1, 1, "Progress : 100.00%\r"},
      {1, 32, "Progress :   3.13%\r"},     // 3.125: a half rounds up
      {1, 16000, "Progress :   0.01%\r"},  // 0.00625
      {1, 65535, "Progress :   0.00%\r"},
      {65534, 65535, "Progress : 100.00%\r"},  // 99.998 rounds up
      {65527, 65535, "Progress :  99.99%\r"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(row.text, ProgressText(row.current, row.count)) << row.current << "/" << row.count;
    EXPECT_EQ(19u, ProgressText(row.current, row.count).size());  // 18 and the CR
  }
}

TEST(ConsoleTest, SummaryAndErrorReport) {
  EXPECT_EQ("Created ENGLISH.DAT with 650 language-prompts.\r\n", SummaryText("ENGLISH.DAT", 650));
  EXPECT_EQ("Created X.RAL with 0 language-prompts.\r\n", SummaryText("X.RAL", 0));
  EXPECT_EQ("\r\nError occured with : ENGLISH.RAL\r\n", ErrorReportText("ENGLISH.RAL"));
}

}  // namespace
