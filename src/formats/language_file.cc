#include "formats/language_file.h"

namespace {

constexpr std::string_view kSignatureTitle = " LEXMILL v.1.0 by Hanek Morveld ";
constexpr std::string_view kContactLine =
    "A RemoteAccess 2.x language file, compiled from its text form.";
constexpr size_t kFrameContentWidth = 64;

uint16_t LittleEndian16(const unsigned char* bytes) {
  return static_cast<uint16_t>(bytes[0] | (bytes[1] << 8));
}

std::string LittleEndianBytes(uint16_t value) {
  return {static_cast<char>(value & 0xFF), static_cast<char>(value >> 8)};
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

// Reads slot `slotNumber` (1-based) of the index and decodes it.
int ReadSlot(LanguageReader& reader, uint32_t slotNumber, uint32_t& offset) {
  unsigned char bytes[2];
  size_t got = 0;
  int code = ViewRead(reader.file, reader.index, 2 * uint64_t{slotNumber}, bytes, 2, got);
  if (code != 0) return code;
  if (got != 2) return kCorruptLanguageFile;
  offset = DecodeOffset(LittleEndian16(bytes));
  return 0;
}

}  // namespace

uint16_t EncodeOffset(uint32_t offset) {
  return static_cast<uint16_t>(offset + (offset + offset / 256) / 256);
}

uint16_t DecodeOffset(uint16_t slot) { return static_cast<uint16_t>(slot - slot / 256); }

std::string SignatureBlock() {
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

int OpenLanguageFile(const std::string& name, LanguageReader& reader) {
  int code = OpenInput(name, reader.file);
  if (code != 0) return code;
  uint64_t length = 0;
  code = InputLength(reader.file, length);
  unsigned char countBytes[2];
  size_t got = 0;
  if (code == 0 && length >= 2 && length <= kLongestLanguageFile) {
    code = ViewRead(reader.file, reader.index, 0, countBytes, 2, got);
  }
  if (code == 0 && got == 2) {
    reader.entryCount = LittleEndian16(countBytes);
    reader.fileLength = static_cast<uint32_t>(length);
    if (reader.fileLength < 2u * reader.entryCount + 2u) code = kCorruptLanguageFile;
  } else if (code == 0) {
    code = kCorruptLanguageFile;
  }
  if (code != 0) CloseInput(reader.file);
  return code;
}

int ReadEntry(LanguageReader& reader, std::string& record) {
  const uint32_t prompt = reader.promptsRead + 1;
  uint32_t start = reader.nextStart;
  int code = prompt == 1 ? ReadSlot(reader, 1, start) : 0;
  uint32_t end = reader.fileLength;
  if (code == 0 && prompt < reader.entryCount) code = ReadSlot(reader, prompt + 1, end);
  if (code != 0) return code;
  if (start > reader.fileLength || end < start || end > reader.fileLength) {
    return kCorruptLanguageFile;
  }
  const size_t wanted = end - start < kLongestRecord ? end - start : kLongestRecord;
  unsigned char buffer[kLongestRecord];
  size_t got = 0;
  code = ViewRead(reader.file, reader.data, start, buffer, wanted, got);
  if (code != 0) return code;
  if (got != wanted) return kCorruptLanguageFile;  // the file shrank under us
  record.assign(buffer, buffer + got);
  reader.nextStart = end;
  reader.promptsRead = prompt;
  return 0;
}

void CloseLanguageFile(LanguageReader& reader) { CloseInput(reader.file); }

int CreateLanguageFile(const std::string& name, LanguageWriter& writer) {
  return CreateOutput(name, writer.file);
}

int WriteFileHead(LanguageWriter& writer, uint16_t entryCount) {
  const uint32_t firstRecord = 2u * entryCount + 2u + kSignatureBlockSize;
  if (entryCount > 0 && firstRecord > kHighestRecordStart) return kLanguageFileTooLarge;
  writer.entryCount = entryCount;
  writer.index.position = 0;
  int code = ViewWrite(writer.file, writer.index, LittleEndianBytes(entryCount));
  if (code != 0) return code;
  writer.data.position = 2u * entryCount + 2u;
  return ViewWrite(writer.file, writer.data, SignatureBlock());
}

int AppendPrompt(LanguageWriter& writer, std::string_view record) {
  const uint64_t start = ViewPosition(writer.data);
  if (writer.promptsWritten >= writer.entryCount || start > kHighestRecordStart ||
      start + record.size() > kLongestLanguageFile) {
    return kLanguageFileTooLarge;
  }
  int code = ViewWrite(writer.file, writer.index,
                       LittleEndianBytes(EncodeOffset(static_cast<uint32_t>(start))));
  if (code == 0) code = ViewWrite(writer.file, writer.data, record);
  if (code == 0) ++writer.promptsWritten;
  return code;
}

int CloseLanguageFile(LanguageWriter& writer) {
  int code = ViewFlush(writer.file, writer.index);
  if (code == 0) code = ViewFlush(writer.file, writer.data);
  if (code != 0) {
    DiscardOutput(writer.file);
    return code;
  }
  return CommitOutput(writer.file);
}

void DiscardLanguageFile(LanguageWriter& writer) { DiscardOutput(writer.file); }
