#include "formats/language_file.h"

namespace {

constexpr std::string_view kSignatureTitle = " LEXMILL v.1.0 by Hanek Morveld ";
constexpr std::string_view kContactLine =
    "A RemoteAccess 2.x language file, compiled from its text form.";
constexpr size_t kFrameContentWidth = 64;

// The 16-bit little-endian value at `offset`; the caller has checked that
// both of its bytes lie inside `bytes`.
uint16_t WordAt(std::string_view bytes, size_t offset) {
  return static_cast<uint16_t>(static_cast<unsigned char>(bytes[offset]) |
                               static_cast<unsigned char>(bytes[offset + 1]) << 8);
}

void PutWord(std::string& bytes, size_t offset, uint16_t value) {
  bytes[offset] = static_cast<char>(value & 0xFF);
  bytes[offset + 1] = static_cast<char>(value >> 8);
}

// The middle of a frame row: `text` with `before` filler bytes in front and
// filler after it up to the row's width.
std::string FrameContent(size_t before, std::string_view text) {
  std::string content(before, '\xB0');
  content += text;
  // cppcheck's library wrongly takes the fill character for an unsigned one.
  // cppcheck-suppress invalidFunctionArg
  content.resize(kFrameContentWidth, '\xB0');
  return content;
}

std::string FrameRow(char left, char fill, char right) {
  return std::string(4, ' ') + left + std::string(66, fill) + right + '\n';
}

std::string FrameTextRow(const std::string& content) {
  return std::string(4, ' ') + "\xBA " + content + " \xBA\n";
}

std::string BuildSignatureBlock() {
  std::string block = "\n";
  block += kSignatureTitle;
  block += "\n\n";
  block += FrameRow('\xC9', '\xCD', '\xBB');
  const std::string shade = FrameContent(0, "");
  block += FrameTextRow(shade);
  block += FrameTextRow(FrameContent(22, "LEXMILL v.1.0"));
  block += FrameTextRow(shade);
  block += FrameTextRow(FrameContent(3, "The easy way to edit the RemoteAccess language-data-files."));
  block += FrameTextRow(shade);
  block += FrameTextRow(FrameContent(8, "Created and written by Brumox; Hanek Morveld"));
  block += FrameTextRow(shade);
  block += FrameTextRow(FrameContent(1, kContactLine));
  block += FrameTextRow(shade);
  block += FrameRow('\xC8', '\xCD', '\xBC');
  block += "\n";
  return block;
}

// The offset that slot `slotNumber` (1-based) stands for; the caller has
// checked that the index holds the slot.
uint32_t SlotOffset(const LanguageReader& reader, uint32_t slotNumber) {
  return DecodeOffset(WordAt(reader.bytes, 2 * size_t{slotNumber}));
}

}  // namespace

uint16_t EncodeOffset(uint32_t offset) {
  return static_cast<uint16_t>(offset + (offset + offset / 256) / 256);
}

uint16_t DecodeOffset(uint16_t slot) { return static_cast<uint16_t>(slot - slot / 256); }

const std::string& SignatureBlock() {
  static const std::string block = BuildSignatureBlock();
  return block;
}

bool ReadFileHead(std::string_view bytes, LanguageReader& reader) {
  reader = LanguageReader{};
  if (bytes.size() < 2 || bytes.size() > kLongestLanguageFile) return false;
  const uint16_t count = WordAt(bytes, 0);
  if (bytes.size() < 2 * size_t{count} + 2) return false;  // the index runs past the end
  reader.bytes = bytes;
  reader.promptCount = count;
  return true;
}

bool ReadRecord(LanguageReader& reader, std::string_view& record) {
  const uint32_t prompt = reader.recordsRead + 1;
  // ReadFileHead checked that the whole index lies inside the file.
  if (prompt > reader.promptCount) return false;
  const uint32_t length = static_cast<uint32_t>(reader.bytes.size());
  const uint32_t start = prompt == 1 ? SlotOffset(reader, 1) : reader.nextStart;
  const uint32_t end = prompt < reader.promptCount ? SlotOffset(reader, prompt + 1) : length;
  if (start > length || end < start || end > length) return false;
  const size_t kept = end - start < kLongestRecord ? end - start : kLongestRecord;
  record = reader.bytes.substr(start, kept);
  reader.nextStart = end;
  reader.recordsRead = prompt;
  return true;
}

bool WriteFileHead(LanguageWriter& writer, uint16_t promptCount) {
  const uint32_t firstRecord = 2u * promptCount + 2u + kSignatureBlockSize;
  // With no prompt, no record needs a slot.
  if (promptCount > 0 && firstRecord > kHighestRecordStart) return false;
  writer.bytes.clear();
  writer.bytes.reserve(kLongestLanguageFile);
  writer.bytes.resize(2u * promptCount + 2u);  // the slots, written as records come
  PutWord(writer.bytes, 0, promptCount);
  writer.bytes += SignatureBlock();
  writer.promptCount = promptCount;
  writer.recordsWritten = 0;
  return true;
}

bool AppendRecord(LanguageWriter& writer, std::string_view record) {
  const size_t start = writer.bytes.size();
  if (writer.recordsWritten >= writer.promptCount || start > kHighestRecordStart ||
      start + record.size() > kLongestLanguageFile) {
    return false;
  }
  ++writer.recordsWritten;
  PutWord(writer.bytes, 2 * size_t{writer.recordsWritten}, EncodeOffset(static_cast<uint32_t>(start)));
  writer.bytes += record;
  return true;
}
