// The binary language file: a count word, an index of encoded start
// offsets, the signature block and the prompt records back to back.
//
//   offset 0         count N (16-bit little-endian)
//   offset 2k        slot k = EncodeOffset(start of prompt k), k = 1..N
//   offset 2N + 2    the 839-byte signature block (written, never read)
//   offset 2N + 841  the records of prompts 1..N
//
// Prompt k's record runs from the decoded slot k to the decoded slot k + 1;
// the last one runs to the end of the file. The file is at most 65535
// bytes long, so it is read and built whole in memory; nothing here does
// any I/O.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Length of the signature block that stands between index and records.
inline constexpr uint32_t kSignatureBlockSize = 839;
// The highest offset that a slot can encode.
inline constexpr uint32_t kHighestRecordStart = 65280;
// The longest file the 16-bit offsets can describe.
inline constexpr uint32_t kLongestLanguageFile = 65535;
// The most prompts a language file holds, each record of one byte, its
// colour: the last then begins at byte 65280.
inline constexpr uint32_t kMostPrompts = (kHighestRecordStart - 2 - kSignatureBlockSize + 1) / 3;
static_assert(kMostPrompts == 21480);
// The longest record the reader delivers and the writer accepts.
inline constexpr size_t kLongestRecord = 255;

// The slot value of byte offset `offset` (at most 65280): the smallest
// value that DecodeOffset maps back onto it.
uint16_t EncodeOffset(uint32_t offset);

// The byte offset that slot value `slot` stands for.
uint16_t DecodeOffset(uint16_t slot);

// The 839 bytes that the writer puts between the index and the records.
const std::string& SignatureBlock();

// A whole language file in memory, read record by record. `bytes` must
// outlive the reader.
struct LanguageReader {
  std::string_view bytes;
  uint16_t promptCount = 0;
  uint32_t nextStart = 0;         // where the next record begins
  uint32_t recordsRead = 0;
  uint32_t lastRecordLength = 0;  // the whole length of the record last read
};

// Reads the prompt count of the file `bytes`. False, with what is wrong in
// `fault`, when the file is shorter than its count word and index, or
// longer than 65535 bytes.
[[nodiscard]] bool ReadFileHead(std::string_view bytes, LanguageReader& reader, std::string& fault);

// Reads the record of prompt reader.recordsRead + 1: `record` views at most
// its first 255 bytes in reader.bytes. False, with which slot points where
// in `fault`, when a slot points below the record before it or beyond the
// end of the file.
[[nodiscard]] bool ReadRecord(LanguageReader& reader, std::string_view& record, std::string& fault);

// A language file being built in memory.
struct LanguageWriter {
  std::string bytes;          // count, index, signature block, records so far
  uint16_t promptCount = 0;
  uint32_t recordsWritten = 0;
};

// Starts the file with its count word, room for the index, and the
// signature block. False, with why in `fault`, when the prompts cannot all
// get a slot, even with records of one byte each (more than kMostPrompts).
[[nodiscard]] bool WriteFileHead(LanguageWriter& writer, uint16_t promptCount, std::string& fault);

// Adds the next prompt's record (1 to 255 bytes) and its slot. False, with
// which prompt does not fit and by how many bytes in `fault`, when the
// record would begin above offset 65280 or end beyond byte 65535, or when
// every prompt has its record already.
[[nodiscard]] bool AppendRecord(LanguageWriter& writer, std::string_view record, std::string& fault);
