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

}  // namespace
