#include "platform/files.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <utility>
#include <vector>

#include "test_support.h"

namespace {

TEST(InputFileTest, OpenFailuresGiveTheSystemCode) {
  Scratch scratch;
  InputFile file;
  EXPECT_EQ(ENOENT, OpenInput(scratch.Path("NONE.RAL"), file));
  EXPECT_EQ(EISDIR, OpenInput(scratch.directory, file));
  EXPECT_EQ(ENOTDIR, OpenInput("/dev/null/X.RAL", file));
}

TEST(InputFileTest, ReadsUpToOneByteBeyondTheLimit) {
  Scratch scratch;
  struct Row { size_t fileSize; size_t limit; size_t got; } rows[] = {
      {0, 10, 0},
      {10, 10, 10},
      {11, 10, 11},        // one beyond: the caller knows it is too long
      {100000, 65535, 65536},  // never more than that
  };
  for (const Row& row : rows) {
    WriteWholeFile(scratch.Path("IN"), std::string(row.fileSize, 'x'));
    InputFile file;
    ASSERT_EQ(0, OpenInput(scratch.Path("IN"), file));
    std::string bytes;
    ASSERT_EQ(0, ReadInputUpTo(file, row.limit, bytes));
    EXPECT_EQ(row.got, bytes.size()) << row.fileSize;
  }
}

TEST(InputFileTest, AMovedFileIsOwnedOnce) {
  Scratch scratch;
  WriteWholeFile(scratch.Path("IN"), "abc");
  InputFile first;
  ASSERT_EQ(0, OpenInput(scratch.Path("IN"), first));
  InputFile second = std::move(first);
  EXPECT_EQ(-1, first.handle);
  char byte = 0;
  size_t got = 0;
  ASSERT_EQ(0, ReadInput(second, &byte, 1, got));
  EXPECT_EQ(1u, got);
  EXPECT_EQ('a', byte);
}

TEST(OutputFileTest, CommitReplacesTheTarget) {
  Scratch scratch;
  WriteWholeFile(scratch.Path("X.RAL"), kPrevious);
  OutputFile file;
  ASSERT_EQ(0, CreateOutput(scratch.Path("X.RAL"), file));
  ASSERT_EQ(0, WriteOutput(file, "new "));
  ASSERT_EQ(0, WriteOutput(file, "bytes"));
  EXPECT_EQ(kPrevious, ReadWholeFile(scratch.Path("X.RAL")));  // until committed
  const CommitOutcome outcome = CommitOutput(file, Backup::kKeep, {});
  ASSERT_EQ(0, outcome.code);
  EXPECT_EQ("new bytes", ReadWholeFile(scratch.Path("X.RAL")));
  EXPECT_EQ(scratch.Path("X.RAL.BAK"), outcome.backup);
  EXPECT_EQ(0, outcome.backupError);
  EXPECT_EQ(kPrevious, ReadWholeFile(scratch.Path("X.RAL.BAK")));  // the replaced file, kept
  EXPECT_EQ((std::vector<std::string>{"X.RAL", "X.RAL.BAK"}), ListDirectory(scratch.directory));
}

// Bytes written in pieces of every size, gathered into chunks or not,
// reach the file whole and in order; without Backup::kKeep nothing is kept,
// and a new target has nothing to keep.
TEST(OutputFileTest, PiecesOfEverySizeArriveInOrder) {
  Scratch scratch;
  WriteWholeFile(scratch.Path("X.HTM"), kPrevious);
  for (const char* name : {"X.HTM", "NEW.RAL"}) {
    OutputFile file;
    ASSERT_EQ(0, CreateOutput(scratch.Path(name), file));
    std::string expected;
    for (size_t size : {size_t{1}, kOutputChunk - 1, size_t{2}, kOutputChunk + 7, size_t{0}, 3 * kOutputChunk, size_t{5}}) {
      const std::string piece(size, static_cast<char>('a' + expected.size() % 26));
      expected += piece;
      ASSERT_EQ(0, WriteOutput(file, piece));
    }
    const CommitOutcome outcome = CommitOutput(file, name[0] == 'X' ? Backup::kNone : Backup::kKeep, {});
    ASSERT_EQ(0, outcome.code);
    EXPECT_EQ("", outcome.backup);
    EXPECT_TRUE(ReadWholeFile(scratch.Path(name)) == expected) << name;
  }
  EXPECT_EQ((std::vector<std::string>{"NEW.RAL", "X.HTM"}), ListDirectory(scratch.directory));
}

TEST(OutputFileTest, AnUncommittedFileLeavesTheTargetAsItWas) {
  Scratch scratch;
  const std::string name = scratch.Path("X.RAL");
  WriteWholeFile(name, kPrevious);
  {
    OutputFile discarded;
    ASSERT_EQ(0, CreateOutput(name, discarded));
    ASSERT_EQ(0, WriteOutput(discarded, "new"));
    DiscardOutput(discarded);
  }
  {
    OutputFile forgotten;  // goes out of scope uncommitted
    ASSERT_EQ(0, CreateOutput(name, forgotten));
    ASSERT_EQ(0, WriteOutput(forgotten, "new"));
    OutputFile moved = std::move(forgotten);
    EXPECT_EQ(kPrevious, ReadWholeFile(name));
  }
  EXPECT_EQ(kPrevious, ReadWholeFile(name));
  EXPECT_EQ(std::vector<std::string>{"X.RAL"}, ListDirectory(scratch.directory));
}

// An output is the target's bytes only when every byte and the length
// agree, whether it reaches the system in one piece or in many; only
// then is nothing replaced, and no backup made.
TEST(OutputFileTest, AnOutputEqualToItsTargetReplacesNothing) {
  const std::string large(3 * kOutputChunk + 11, 'q');
  std::string changedAtEnd = large;
  changedAtEnd.back() = 'r';
  struct Row {
    const char* what;
    std::string target;
    std::string output;
    bool unchanged;
  } rows[] = {
      {"the same bytes", "same bytes", "same bytes", true},
      {"the same bytes, in many chunks", large, large, true},
      {"the same size, the last byte changed", changedAtEnd, large, false},
      {"the output a part of the target", "same bytes and more", "same bytes", false},
      {"the target a part of the output", large.substr(0, kOutputChunk + 3), large, false},
      {"an empty target", "", "bytes", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    Scratch scratch;
    const std::string name = scratch.Path("X.RAL");
    WriteWholeFile(name, row.target);
    OutputFile file;
    ASSERT_EQ(0, CreateOutput(name, file));
    // In pieces of 1000, so that the large ones reach the system in several.
    for (size_t at = 0; at < row.output.size(); at += 1000) ASSERT_EQ(0, WriteOutput(file, row.output.substr(at, 1000)));
    const CommitOutcome outcome = CommitOutput(file, Backup::kKeep, {});
    ASSERT_EQ(0, outcome.code);
    EXPECT_EQ(row.unchanged, outcome.unchanged);
    EXPECT_TRUE(row.output == ReadWholeFile(name));
    const std::vector<std::string> names =
        row.unchanged ? std::vector<std::string>{"X.RAL"} : std::vector<std::string>{"X.RAL", "X.RAL.BAK"};
    EXPECT_EQ(names, ListDirectory(scratch.directory));
  }
}

}  // namespace
