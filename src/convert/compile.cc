#include <utility>
#include <vector>

#include "codecs/codecs.h"
#include "codecs/cp437.h"
#include "convert/convert.h"
#include "convert/statuses.h"
#include "convert/targets.h"
#include "formats/language_file.h"
#include "formats/text_form.h"
#include "platform/files.h"

namespace {

// The warnings shown of one reading at most; the rest are counted.
constexpr size_t kShownWarnings = 20;

enum class Phase { kLinesLine, kPrompts, kAfterLastPrompt };

// One way of reading the text form: its bytes as CP437, or its characters
// as UTF-8, each taken as its CP437 byte. While it is not known which way
// the file is meant, both run side by side, each to its own first refusal.
struct Reading {
  bool utf8 = false;
  bool possible = true;      // the file may still be meant this way
  Phase phase = Phase::kLinesLine;
  uint32_t linesLine = 0;    // where "LINES=" stands
  uint16_t promptCount = 0;
  uint32_t nextPrompt = 1;
  uint32_t lastPromptLine = 0;
  LanguageWriter writer;
  bool refused = false;
  ConversionResult result;
  std::vector<Diagnostic> refusal;   // the error and its notes
  std::vector<Diagnostic> warnings;  // the first kShownWarnings
  uint32_t moreWarnings = 0;
  uint32_t progress = 0;             // prompts handled
  std::string decoded;
  PromptLine parsed;
};

// The two names of a compile run, for its reports.
struct Names {
  const std::string& datName;
  const std::string& ralName;
};

std::string Number(uint32_t value) { return FormatDecimal(static_cast<int32_t>(value)); }

// A message about the text form in the encoding the file is read in, so
// that what it quotes looks as the person's editor shows it.
std::string InFilesEncoding(const Reading& reading, const std::string& message) {
  if (!reading.utf8) return message;
  std::string utf8;
  Cp437ToUtf8(message, utf8);
  return utf8;
}

void Refuse(Reading& reading, ConversionResult result, Diagnostic error) {
  reading.refused = true;
  reading.result = std::move(result);
  reading.refusal.push_back(std::move(error));
}

// Refuses the text form at line `line`, with `finding`.
void RefuseLine(Reading& reading, const Names& names, uint32_t line, const LineFinding& finding) {
  Refuse(reading, {kMalformedTextForm, names.datName},
         {names.datName, line, finding.column, Severity::kError, InFilesEncoding(reading, finding.message)});
}

void Warn(Reading& reading, Diagnostic warning) {
  if (reading.warnings.size() < kShownWarnings) {
    reading.warnings.push_back(std::move(warning));
  } else {
    ++reading.moreWarnings;
  }
}

bool IsComment(std::string_view line) { return !line.empty() && line.front() == ';'; }

// The line as CP437 bytes; false, with the reading refused, when a
// character of a UTF-8 line has no CP437 byte, or its bytes are not UTF-8.
bool Decode(Reading& reading, const Names& names, const TextLine& line, std::string_view& text) {
  if (!reading.utf8) {
    text = line.text;
    return true;
  }
  reading.decoded.clear();
  Utf8Fault fault;
  if (Utf8ToCp437(line.text, reading.decoded, fault)) {
    text = reading.decoded;
    return true;
  }
  const uint32_t column = static_cast<uint32_t>(fault.index + 1);
  std::string message;
  if (fault.invalid) {
    message = "byte $" + HexByte(fault.byte) + " is not UTF-8, in a file that UTF-8's byte-order mark begins";
  } else {
    char code[12];
    const char* digits = "0123456789ABCDEF";
    size_t length = 0;
    for (int shift = fault.character > 0xFFFF ? 20 : 12; shift >= 0; shift -= 4) {
      code[length++] = digits[(fault.character >> shift) & 0xF];
    }
    message = "U+" + std::string(code, length) + " \"";
    AppendUtf8(message, fault.character);
    message += "\" has no CP437 byte";
    if (fault.character == 0xFFFD) message += " (an editor's mark for a byte it could not read?)";
  }
  Refuse(reading, {kMalformedTextForm, names.datName},
         {names.datName, line.number, column, Severity::kError, message});
  return false;
}

// The "LINES=" line: the count, and the language file's head.
void TakeLinesLine(Reading& reading, const Names& names, uint32_t lineNumber, std::string_view text) {
  LineFinding finding;
  if (!ParseLinesLine(text, reading.promptCount, finding)) {
    RefuseLine(reading, names, lineNumber, finding);
    return;
  }
  reading.linesLine = lineNumber;
  std::string fault;
  if (!WriteFileHead(reading.writer, reading.promptCount, fault)) {
    Refuse(reading, {kLanguageFileTooLarge, names.ralName},
           {names.ralName, 0, 0, Severity::kError, fault});
    reading.refusal.push_back({names.datName, lineNumber, 7, Severity::kNote, "the count comes from here"});
    return;
  }
  reading.phase = reading.promptCount == 0 ? Phase::kAfterLastPrompt : Phase::kPrompts;
}

// The line of the next prompt: its record, appended.
void TakePromptLine(Reading& reading, const Names& names, uint32_t lineNumber, std::string_view text) {
  const uint16_t prompt = static_cast<uint16_t>(reading.nextPrompt);
  if (!ParsePromptLine(prompt, text, reading.parsed)) {
    RefuseLine(reading, names, lineNumber, reading.parsed.error);
    return;
  }
  if (reading.parsed.warned) {
    Warn(reading, {names.datName, lineNumber, reading.parsed.warning.column, Severity::kWarning,
                   InFilesEncoding(reading, reading.parsed.warning.message)});
  }
  std::string fault;
  if (!AppendRecord(reading.writer, reading.parsed.record, fault)) {
    Refuse(reading, {kLanguageFileTooLarge, names.ralName}, {names.ralName, 0, 0, Severity::kError, fault});
    reading.refusal.push_back({names.datName, lineNumber, 1, Severity::kNote, "prompt " + Number(prompt) + " is here"});
    return;
  }
  ++reading.progress;
  reading.lastPromptLine = lineNumber;
  if (++reading.nextPrompt > reading.promptCount) reading.phase = Phase::kAfterLastPrompt;
}

// Takes one line of the text form, as this reading reads it.
void TakeLine(Reading& reading, const Names& names, const TextLine& line) {
  if (reading.refused || !reading.possible) return;
  const bool blankOrComment = line.text.empty() || IsComment(line.text);
  if (reading.phase == Phase::kAfterLastPrompt) {
    if (blankOrComment) return;  // comments and empty lines may follow the last prompt
    Refuse(reading, {kMalformedTextForm, names.datName},
           {names.datName, reading.linesLine, 1, Severity::kError,
            "LINES=" + Number(reading.promptCount) + ", but prompt lines go on at line " + Number(line.number)});
    reading.refusal.push_back({names.datName, line.number, 1, Severity::kNote,
                               "raise LINES= to the number of prompts, or remove the lines from here on"});
    return;
  }
  if (IsComment(line.text)) return;
  std::string_view text;
  if (!Decode(reading, names, line, text)) return;
  if (text.size() > kLongestTextLine) {
    RefuseLine(reading, names, line.number,
               {static_cast<uint32_t>(kLongestTextLine + 1), "the line is longer than 4096 characters"});
    return;
  }
  if (reading.phase == Phase::kLinesLine) {
    TakeLinesLine(reading, names, line.number, text);
  } else {
    TakePromptLine(reading, names, line.number, text);
  }
}

// The end of the text form, after line `lastLine`: a count not reached, or
// no count at all, is a refusal.
void TakeEnd(Reading& reading, const Names& names, uint32_t lastLine) {
  if (reading.refused || !reading.possible) return;
  if (reading.phase == Phase::kLinesLine) {
    Refuse(reading, {kMalformedTextForm, names.datName},
           {names.datName, lastLine > 0 ? lastLine : 1, 0, Severity::kError,
            lastLine > 0 ? "the file ends before its LINES= line, which gives the number of prompts"
                         : "the file is empty; expected \"LINES=\" and the number of prompts"});
  } else if (reading.phase == Phase::kPrompts) {
    const std::string after = reading.progress == 0
                                  ? "before prompt 1"
                                  : "after prompt " + Number(reading.progress) + " (line " + Number(reading.lastPromptLine) + ")";
    Refuse(reading, {kMalformedTextForm, names.datName},
           {names.datName, reading.linesLine, 1, Severity::kError,
            "LINES=" + Number(reading.promptCount) + ", but the file ends " + after});
  }
}

// Tells the reporter of the prompts that every reading still possible has
// handled: those are handled whichever way the file turns out to be meant.
void ShowAgreedProgress(const Reading (&readings)[2], uint32_t& shown, Reporter& reporter) {
  uint32_t agreed = UINT32_MAX;
  uint16_t count = 0;
  for (const Reading& reading : readings) {
    if (!reading.possible) continue;
    if (reading.progress < agreed) agreed = reading.progress;
    count = reading.promptCount;
  }
  for (; agreed != UINT32_MAX && shown < agreed; ++shown) {
    reporter.Progress(static_cast<uint16_t>(shown + 1), count);
  }
}

// What the person who edits the file needs besides the refusal itself: how
// the file was read.
void AddReadingNotes(Reading& reading, const Names& names, bool byteOrderMark, uint32_t firstLineFeed,
                     uint32_t firstMultibyte) {
  if (reading.utf8) {
    reading.refusal.push_back({names.datName, byteOrderMark ? 1 : firstMultibyte, 0, Severity::kNote,
                               byteOrderMark ? "the file is read as UTF-8, as its byte-order mark says"
                                             : "the file is read as UTF-8, since it is valid UTF-8 throughout"});
  }
  if (firstLineFeed > 0) {
    reading.refusal.push_back({names.datName, firstLineFeed, 0, Severity::kNote,
                               "the file has LF line ends; they are read as CR LF"});
  }
}


// Reads the open text form and builds its language file in `writer`, as
// CompileTextForm says.
ConversionResult CompileLines(TextFormReader& reader, const std::string& datName,
                              const std::string& ralName, LanguageWriter& writer, Reporter& reporter) {
  const Names names{datName, ralName};
  Reading readings[2];
  Reading& cp437 = readings[0];
  Reading& utf8 = readings[1];
  utf8.utf8 = true;
  bool multibyte = false;
  uint32_t firstLineFeed = 0;
  uint32_t firstMultibyte = 0;
  uint32_t shown = 0;
  uint32_t lastLine = 0;
  TextLine line;
  for (;;) {
    bool atEnd = false;
    int code = AtTextEnd(reader, atEnd);
    if (code != 0) return {code, datName};
    if (atEnd) break;
    if ((code = ReadTextLine(reader, line)) != 0) return {code, datName};
    lastLine = line.number;
    if (reader.byteOrderMark) cp437.possible = false;
    if (line.endedByLineFeed && firstLineFeed == 0) firstLineFeed = line.number;
    if (line.overlong) {
      // Too long in either reading: refused at once, with nothing more read.
      for (Reading& reading : readings) {
        if (reading.possible && !reading.refused) {
          RefuseLine(reading, names, line.number,
                     {static_cast<uint32_t>(kLongestTextLine + 1), "the line is longer than 4096 characters"});
        }
      }
      break;
    }
    if (utf8.possible && !reader.byteOrderMark) {
      const bool hadMultibyte = multibyte;
      if (!IsValidUtf8(line.text, multibyte)) utf8.possible = false;
      if (multibyte && !hadMultibyte) firstMultibyte = line.number;
    }
    for (Reading& reading : readings) TakeLine(reading, names, line);
    ShowAgreedProgress(readings, shown, reporter);
    // Once the way is known and that reading is refused, nothing more can
    // change the outcome; nor once both are refused while every line has
    // been ASCII, which both read alike.
    const bool known = !utf8.possible || !cp437.possible;
    if (known && (utf8.possible ? utf8 : cp437).refused) break;
    if (!multibyte && cp437.refused && utf8.refused) break;
  }
  Reading& chosen = utf8.possible && (reader.byteOrderMark || multibyte) ? utf8 : cp437;
  if (&chosen == &utf8) cp437.possible = false;
  else utf8.possible = false;
  TakeEnd(chosen, names, lastLine);
  ShowAgreedProgress(readings, shown, reporter);
  for (const Diagnostic& warning : chosen.warnings) reporter.Report(warning);
  if (chosen.moreWarnings > 0) {
    reporter.Report({datName, 0, 0, Severity::kNote, Number(chosen.moreWarnings) + " more warnings like these"});
  }
  if (chosen.refused) {
    AddReadingNotes(chosen, names, reader.byteOrderMark, firstLineFeed, firstMultibyte);
    for (const Diagnostic& diagnostic : chosen.refusal) reporter.Report(diagnostic);
    return chosen.result;
  }
  writer = std::move(chosen.writer);
  return {};
}

}  // namespace

ConversionResult CompileTextForm(const std::string& datName, const std::string& ralName,
                                 const std::string& targetName, TextFormReader& reader, OutputFile& output,
                                 LanguageWriter& writer, Reporter& reporter) {
  int code = OpenTextForm(datName, reader);
  if (code != 0) return {code, datName};
  // Created before the text form is read, so that a target that cannot be
  // written is reported first, before any line of the text form.
  code = CreateOutput(targetName, output);
  ConversionResult refusal = RefuseTarget(reader.file, datName, output, targetName, reporter);
  if (refusal.code != 0) return refusal;
  if (code != 0) return {code, targetName};
  return CompileLines(reader, datName, ralName, writer, reporter);
}

ConversionResult Compile(const std::string& datName, const std::string& ralName,
                         Reporter& reporter) {
  TextFormReader reader;
  OutputFile output;
  LanguageWriter writer;
  ConversionResult result = CompileTextForm(datName, ralName, ralName, reader, output, writer, reporter);
  if (result.code != 0) return result;
  // The whole file in one write, once every record is known.
  int code = WriteOutput(output, writer.bytes);
  if (code != 0) return {code, ralName};
  if ((code = CommitOutput(output)) != 0) return {code, ralName};
  WarnOfLostBackup(output, ralName, reporter);
  reporter.Summary(ralName, writer.promptCount);
  return {};
}
