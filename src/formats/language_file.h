// The binary language file: a count word, an index of encoded start
// offsets, the signature block and the prompt records back to back.
//
//   offset 0         count N (16-bit little-endian)
//   offset 2k        slot k = EncodeOffset(start of prompt k), k = 1..N
//   offset 2N + 2    the 839-byte signature block (written, never read)
//   offset 2N + 841  the records of prompts 1..N
//
// Prompt k runs from the decoded slot k to the decoded slot k + 1; the last
// one runs to the end of the file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "formats/files.h"

// The byte that ends a keyed record.
inline constexpr char kKeyMarker = '\xFF';

// Status of a language file that is too short or inconsistent to be read.
inline constexpr int kCorruptLanguageFile = 100;
// Status of prompts that do not fit the format's 16-bit offsets.
inline constexpr int kLanguageFileTooLarge = 101;

// Length of the signature block that stands between index and records.
inline constexpr uint32_t kSignatureBlockSize = 839;
// The highest offset that a slot can encode.
inline constexpr uint32_t kHighestRecordStart = 65280;
// The longest file the 16-bit offsets can describe.
inline constexpr uint32_t kLongestLanguageFile = 65535;
// The longest record the reader delivers and the writer accepts.
inline constexpr size_t kLongestRecord = 255;

// The slot value of byte offset `offset` (at most 65280): the smallest
// value that DecodeOffset maps back onto it.
uint16_t EncodeOffset(uint32_t offset);

// The byte offset that slot value `slot` stands for.
uint16_t DecodeOffset(uint16_t slot);

// The 839 bytes that the writer puts between the index and the records.
std::string SignatureBlock();

// A language file open for reading, prompt by prompt.
struct LanguageReader {
  InputFile file;
  ReadView index;
  ReadView data;
  uint16_t entryCount = 0;
  uint32_t fileLength = 0;
  uint32_t nextStart = 0;     // where the next prompt begins
  uint32_t promptsRead = 0;
};

// Opens the file and reads its count. Fails with the system's code, or
// with kCorruptLanguageFile when the file is shorter than its count word
// and index or longer than 65535 bytes.
int OpenLanguageFile(const std::string& name, LanguageReader& reader);

// Reads the record of prompt reader.promptsRead + 1 into `record`: at most
// its first 255 bytes. Fails with kCorruptLanguageFile when a slot points
// below the record before it or beyond the end of the file.
int ReadEntry(LanguageReader& reader, std::string& record);

void CloseLanguageFile(LanguageReader& reader);

// A language file being written, through a temporary file.
struct LanguageWriter {
  OutputFile file;
  WriteView index;
  WriteView data;
  uint16_t entryCount = 0;
  uint32_t promptsWritten = 0;
};

// Prepares to replace `name`; fails as a plain create of it would.
int CreateLanguageFile(const std::string& name, LanguageWriter& writer);

// Writes the count word and the signature block. Fails with
// kLanguageFileTooLarge when the first record could not get a slot.
int WriteFileHead(LanguageWriter& writer, uint16_t entryCount);

// Writes the next prompt's slot and record (1 to 255 bytes). Fails with
// kLanguageFileTooLarge when the record would begin above offset 65280 or
// end beyond byte 65535, or when every prompt has been written already.
int AppendPrompt(LanguageWriter& writer, std::string_view record);

// Writes out every byte and replaces the target with the new file.
int CloseLanguageFile(LanguageWriter& writer);

// Drops the new file; the target stays as it was.
void DiscardLanguageFile(LanguageWriter& writer);
