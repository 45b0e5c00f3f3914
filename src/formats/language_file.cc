#include "formats/language_file.h"

#include "codecs/codecs.h"

namespace {

// The signature block is the format's own: the language files boards load
// carry these words letter for letter ("LEXMILL", "v.1.0"); only its last
// line of text is ours.
constexpr std::string_view kSignatureTitle = " LEXMILL v.1.0 by Hanek Morveld ";
// That line: 62 bytes, which say what the file is.
constexpr std::string_view kOwnLine = "A RemoteAccess 2.x language file, compiled from its text form.";
static_assert(kOwnLine.size() == 62);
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
  std::string content(before, kFillerChar);
  content += text;
  // cppcheck's library wrongly takes the fill character for an unsigned one.
  // cppcheck-suppress invalidFunctionArg
  content.resize(kFrameContentWidth, kFillerChar);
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
  block += FrameTextRow(FrameContent(1, kOwnLine));
  block += FrameTextRow(shade);
  block += FrameRow('\xC8', '\xCD', '\xBC');
  block += "\n";
  return block;
}

// "slot 3 (byte 6)": a slot of the index, and where it stands, for a message.
std::string SlotName(uint32_t slotNumber) {
  return "slot " + FormatDecimal(slotNumber) + " (byte " + FormatDecimal(2 * size_t{slotNumber}) + ")";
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

bool ReadFileHead(std::string_view bytes, LanguageReader& reader, std::string& fault) {
  reader = LanguageReader{};
  if (bytes.size() < 2) {
    fault = "the file is " + FormatDecimal(bytes.size()) + (bytes.size() == 1 ? " byte" : " bytes") +
            " long, too short for the 2-byte prompt count that a language file begins with";
    return false;
  }
  if (bytes.size() > kLongestLanguageFile) {
    fault = "the file is longer than 65535 bytes, the most a language file can be";
    return false;
  }
  const uint16_t count = WordAt(bytes, 0);
  const size_t indexEnd = 2 * size_t{count} + 2;
  if (bytes.size() < indexEnd) {
    fault = "the file is " + FormatDecimal(bytes.size()) + " bytes long, too short for the index of its " +
            FormatDecimal(count) + " prompts, which ends at byte " + FormatDecimal(indexEnd);
    return false;
  }
  reader.bytes = bytes;
  reader.promptCount = count;
  return true;
}

namespace {

// What is wrong with the record of prompt `prompt`, which runs from `start`
// to `end` in a file of `length` bytes; kept apart from ReadRecord, which
// runs once for every prompt, since only a corrupt file needs it.
[[gnu::noinline]] bool RecordFault(const LanguageReader& reader, uint32_t prompt, uint32_t start, uint32_t end,
                                   std::string& fault) {
  const uint32_t length = static_cast<uint32_t>(reader.bytes.size());
  if (prompt > reader.promptCount) {
    fault = "every one of its " + FormatDecimal(reader.promptCount) + " prompts has been read";
  } else if (start > length) {
    fault = SlotName(1) + " points to byte " + FormatDecimal(start) + ", beyond the end of the file (" +
            FormatDecimal(length) + " bytes)";
  } else if (end < start) {
    fault = SlotName(prompt + 1) + " points to byte " + FormatDecimal(end) + ", before byte " + FormatDecimal(start) +
            ", where prompt " + FormatDecimal(prompt) + " begins";
  } else {
    fault = SlotName(prompt + 1) + " points to byte " + FormatDecimal(end) + ", beyond the end of the file (" +
            FormatDecimal(length) + " bytes)";
  }
  return false;
}

}  // namespace

bool ReadRecord(LanguageReader& reader, std::string_view& record, std::string& fault) {
  const uint32_t prompt = reader.recordsRead + 1;
  // ReadFileHead checked that the whole index lies inside the file.
  if (prompt > reader.promptCount) return RecordFault(reader, prompt, 0, 0, fault);
  const uint32_t length = static_cast<uint32_t>(reader.bytes.size());
  const uint32_t start = prompt == 1 ? SlotOffset(reader, 1) : reader.nextStart;
  const uint32_t end = prompt < reader.promptCount ? SlotOffset(reader, prompt + 1) : length;
  if (start > length || end < start || end > length) return RecordFault(reader, prompt, start, end, fault);
  const size_t kept = end - start < kLongestRecord ? end - start : kLongestRecord;
  record = std::string_view(reader.bytes.data() + start, kept);
  reader.nextStart = end;
  reader.recordsRead = prompt;
  reader.lastRecordLength = end - start;
  return true;
}

bool WriteFileHead(LanguageWriter& writer, uint16_t promptCount, std::string& fault) {
  const uint32_t firstRecord = 2u * promptCount + 2u + kSignatureBlockSize;
  // Every record holds at least its colour byte, so the last one begins at
  // least this far in; with no prompt, no record needs a slot.
  const uint32_t lastRecord = firstRecord + promptCount - 1u;
  if (promptCount > 0 && lastRecord > kHighestRecordStart) {
    fault = FormatDecimal(promptCount) + " prompts do not fit a language file: after its index and the signature " +
            "block, and with one byte for each record before it (every record holds at least its colour byte), " +
            "the last record would begin at byte " + FormatDecimal(lastRecord) + ", beyond byte 65280, the last " +
            "at which a record may begin; a language file holds at most " + FormatDecimal(kMostPrompts) +
            " prompts";
    return false;
  }
  writer.bytes.clear();
  writer.bytes.reserve(kLongestLanguageFile);
  writer.bytes.resize(2u * promptCount + 2u);  // the slots, written as records come
  PutWord(writer.bytes, 0, promptCount);
  writer.bytes += SignatureBlock();
  writer.promptCount = promptCount;
  writer.recordsWritten = 0;
  return true;
}

namespace {

// Why the next record, of `size` bytes, cannot be added; kept apart from
// AppendRecord, which runs once for every prompt.
[[gnu::noinline]] bool AppendFault(const LanguageWriter& writer, size_t size, std::string& fault) {
  const size_t start = writer.bytes.size();
  const std::string prompt = "prompt " + FormatDecimal(writer.recordsWritten + 1);
  if (writer.recordsWritten >= writer.promptCount) {
    fault = prompt + " is one more than the " + FormatDecimal(writer.promptCount) + " the file counts";
  } else if (start > kHighestRecordStart) {
    fault = prompt + " does not fit: its record would begin at byte " + FormatDecimal(start) + ", " +
            FormatDecimal(start - kHighestRecordStart) + " bytes beyond byte 65280, the last at which a record may begin";
  } else {
    fault = prompt + " does not fit: its record of " + FormatDecimal(size) + " bytes would end the file at byte " +
            FormatDecimal(start + size) + ", " + FormatDecimal(start + size - kLongestLanguageFile) +
            " bytes beyond 65535, the most a language file can hold";
  }
  return false;
}

}  // namespace

bool AppendRecord(LanguageWriter& writer, std::string_view record, std::string& fault) {
  const size_t start = writer.bytes.size();
  if (writer.recordsWritten >= writer.promptCount || start > kHighestRecordStart ||
      start + record.size() > kLongestLanguageFile) {
    return AppendFault(writer, record.size(), fault);
  }
  ++writer.recordsWritten;
  PutWord(writer.bytes, 2 * size_t{writer.recordsWritten}, EncodeOffset(static_cast<uint32_t>(start)));
  writer.bytes += record;
  return true;
}
