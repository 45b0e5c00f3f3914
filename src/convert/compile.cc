// Compile: the text form, read line by line, to its language file, built in
// memory and written whole.
#include <utility>
#include <vector>

#include "codecs/codecs.h"
#include "codecs/cp437.h"
#include "convert/convert.h"
#include "convert/statuses.h"
#include "convert/targets.h"
#include "formats/language_file.h"
#include "formats/prompt_line.h"
#include "formats/text_encoding.h"
#include "formats/text_form.h"

namespace {

// The warnings shown of one reading at most; the rest are counted.
constexpr size_t kShownWarnings = 20;

enum class Phase { kLinesLine, kPrompts, kAfterLastPrompt };

// Where a reading stands in the text form.
struct Position {
  Phase phase = Phase::kLinesLine;
  uint32_t linesLine = 0;       // where "LINES=" stands
  uint16_t promptCount = 0;
  uint32_t nextPrompt = 1;
  uint32_t lastPromptLine = 0;  // where the last prompt handled stands
  uint32_t handled = 0;         // prompts handled
};

// What a reading has to say about the text form.
struct Findings {
  bool refused = false;
  ConversionResult result;           // the refusal's status and file
  std::vector<Diagnostic> refusal;   // the error and its notes
  std::vector<Diagnostic> warnings;  // the first kShownWarnings
  uint32_t moreWarnings = 0;
};

// One way of reading the text form: its bytes as CP437, or its characters
// as UTF-8, each taken as its CP437 byte. While it is not known which way
// the file is meant, both run side by side, each to its own first refusal.
struct Reading {
  bool utf8 = false;
  Position at;
  Findings findings;
  LanguageWriter writer;
  std::string decoded;  // room for a line decoded from UTF-8
  PromptLine parsed;    // room for a line parsed
};

std::string Number(uint32_t value) { return FormatDecimal(value); }

// A message about the text form in the encoding the file is read in, so
// that what it quotes looks as the person's editor shows it.
std::string InFilesEncoding(const Reading& reading, const std::string& message) {
  if (!reading.utf8) return message;
  std::string utf8;
  Cp437ToUtf8(message, utf8);
  return utf8;
}

void Refuse(Reading& reading, ConversionResult result, Diagnostic error) {
  reading.findings.refused = true;
  reading.findings.result = std::move(result);
  reading.findings.refusal.push_back(std::move(error));
}

// Refuses the text form at line `line`, with `finding`.
void RefuseLine(Reading& reading, const CompileNames& names, uint32_t line, const LineFinding& finding) {
  Refuse(reading, {kMalformedTextForm, names.datName},
         {names.datName, line, finding.column, Severity::kError, InFilesEncoding(reading, finding.message)});
}

void Warn(Reading& reading, Diagnostic warning) {
  Findings& findings = reading.findings;
  if (findings.warnings.size() < kShownWarnings) {
    findings.warnings.push_back(std::move(warning));
  } else {
    ++findings.moreWarnings;
  }
}

bool IsComment(std::string_view line) { return !line.empty() && line.front() == ';'; }

// "U+2019": a character's code point, for a message.
std::string CodePoint(char32_t character) {
  std::string text = "U+";
  for (int shift = character > 0xFFFF ? 20 : 12; shift >= 0; shift -= 4) text += kHexDigits[(character >> shift) & 0xF];
  return text;
}

// The line as CP437 bytes; false, with the reading refused, when a
// character of a UTF-8 line has no CP437 byte, or its bytes are not UTF-8.
bool Decode(Reading& reading, const CompileNames& names, const TextLine& line, std::string_view& text) {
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
  std::string message;
  if (fault.invalid) {
    message = "byte $" + HexByte(fault.byte) + " is not UTF-8, in a file that UTF-8's byte-order mark begins";
  } else {
    message = CodePoint(fault.character) + " \"";
    AppendUtf8(message, fault.character);
    message += "\" has no CP437 byte";
    if (fault.character == 0xFFFD) message += " (an editor's mark for a byte it could not read?)";
  }
  Refuse(reading, {kMalformedTextForm, names.datName},
         {names.datName, line.number, static_cast<uint32_t>(fault.index + 1), Severity::kError, message});
  return false;
}

// The "LINES=" line: the count, and the language file's head.
void TakeLinesLine(Reading& reading, const CompileNames& names, uint32_t lineNumber, std::string_view text) {
  Position& at = reading.at;
  LineFinding finding;
  if (!ParseLinesLine(text, at.promptCount, finding)) {
    RefuseLine(reading, names, lineNumber, finding);
    return;
  }
  at.linesLine = lineNumber;
  std::string fault;
  if (!WriteFileHead(reading.writer, at.promptCount, fault)) {
    Refuse(reading, {kLanguageFileTooLarge, names.ralName}, {names.ralName, 0, 0, Severity::kError, fault});
    reading.findings.refusal.push_back({names.datName, lineNumber, 7, Severity::kNote, "the count comes from here"});
    return;
  }
  at.phase = at.promptCount == 0 ? Phase::kAfterLastPrompt : Phase::kPrompts;
}

// The line of the next prompt: its record, appended.
void TakePromptLine(Reading& reading, const CompileNames& names, uint32_t lineNumber, std::string_view text) {
  Position& at = reading.at;
  const uint16_t prompt = static_cast<uint16_t>(at.nextPrompt);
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
    reading.findings.refusal.push_back(
        {names.datName, lineNumber, 1, Severity::kNote, "prompt " + Number(prompt) + " is here"});
    return;
  }
  ++at.handled;
  at.lastPromptLine = lineNumber;
  if (++at.nextPrompt > at.promptCount) at.phase = Phase::kAfterLastPrompt;
}

// A line after the last prompt: only a comment or an empty line may be one.
void TakeLineAfterLastPrompt(Reading& reading, const CompileNames& names, const TextLine& line) {
  if (line.text.empty() || IsComment(line.text)) return;
  Refuse(reading, {kMalformedTextForm, names.datName},
         {names.datName, reading.at.linesLine, 1, Severity::kError,
          "LINES=" + Number(reading.at.promptCount) + ", but prompt lines go on at line " + Number(line.number)});
  reading.findings.refusal.push_back({names.datName, line.number, 1, Severity::kNote,
                                      "raise LINES= to the number of prompts, or remove the lines from here on"});
}

// Takes one line of the text form, as this reading reads it.
void TakeLine(Reading& reading, const CompileNames& names, const TextLine& line) {
  if (reading.at.phase == Phase::kAfterLastPrompt) {
    TakeLineAfterLastPrompt(reading, names, line);
    return;
  }
  if (IsComment(line.text)) return;
  std::string_view text;
  if (!Decode(reading, names, line, text)) return;
  if (text.size() > kLongestTextLine) {
    RefuseLine(reading, names, line.number, OverlongLineFinding());
  } else if (reading.at.phase == Phase::kLinesLine) {
    TakeLinesLine(reading, names, line.number, text);
  } else {
    TakePromptLine(reading, names, line.number, text);
  }
}

// The end of the text form, after line `lastLine`: a count not reached, or
// no count at all, is a refusal.
void TakeEnd(Reading& reading, const CompileNames& names, uint32_t lastLine) {
  const Position& at = reading.at;
  if (reading.findings.refused) return;
  if (at.phase == Phase::kLinesLine) {
    Refuse(reading, {kMalformedTextForm, names.datName},
           {names.datName, lastLine > 0 ? lastLine : 1, 0, Severity::kError,
            lastLine > 0 ? "the file ends before its LINES= line, which gives the number of prompts"
                         : "the file is empty; expected \"LINES=\" and the number of prompts"});
  } else if (at.phase == Phase::kPrompts) {
    const std::string after = at.handled == 0 ? "before prompt 1"
                                              : "after prompt " + Number(at.handled) + " (line " +
                                                    Number(at.lastPromptLine) + ")";
    Refuse(reading, {kMalformedTextForm, names.datName},
           {names.datName, at.linesLine, 1, Severity::kError,
            "LINES=" + Number(at.promptCount) + ", but the file ends " + after});
  }
}

// Both readings of one text form, the vote on which is meant, and what the
// console has been shown of their progress.
struct Readings {
  Reading cp437;
  Reading utf8;
  EncodingVote vote;
  uint32_t shown = 0;          // progress steps shown
  uint32_t firstLineFeed = 0;  // the first line ended by an LF alone
  uint32_t lastLine = 0;

  Readings() { utf8.utf8 = true; }
  bool Possible(const Reading& reading) const { return reading.utf8 ? vote.utf8Possible : vote.cp437Possible; }
  Reading& Chosen() { return ReadAsUtf8(vote) ? utf8 : cp437; }
};

// Tells the reporter of the prompts that every reading still possible has
// handled: those are handled whichever way the file turns out to be meant.
void ShowAgreedProgress(Readings& readings, Reporter& reporter) {
  uint32_t agreed = UINT32_MAX;
  uint16_t count = 0;
  for (const Reading* reading : {&readings.cp437, &readings.utf8}) {
    if (!readings.Possible(*reading)) continue;
    if (reading->at.handled < agreed) agreed = reading->at.handled;
    count = reading->at.promptCount;
  }
  for (; agreed != UINT32_MAX && readings.shown < agreed; ++readings.shown) {
    reporter.Progress(static_cast<uint16_t>(readings.shown + 1), count);
  }
}

// Whether nothing more the file holds can change the outcome: the way is
// known and that reading is refused, or both are refused while every line
// has been ASCII, which both read alike.
bool OutcomeKnown(Readings& readings) {
  const bool cp437Refused = readings.cp437.findings.refused;
  const bool utf8Refused = readings.utf8.findings.refused;
  if (Decided(readings.vote)) return (readings.vote.utf8Possible ? utf8Refused : cp437Refused);
  return !readings.vote.multibyte && cp437Refused && utf8Refused;
}

// Takes one line into every reading still possible; false once nothing
// more need be read.
bool TakeRawLine(Readings& readings, const TextFormReader& reader, const TextLine& line,
                 const CompileNames& names) {
  readings.lastLine = line.number;
  if (line.endedByLineFeed && readings.firstLineFeed == 0) readings.firstLineFeed = line.number;
  CountLine(readings.vote, reader, line);
  for (Reading* reading : {&readings.cp437, &readings.utf8}) {
    if (!readings.Possible(*reading) || reading->findings.refused) continue;
    if (line.overlong) {
      // Too long in either reading: refused at once, with nothing more read.
      RefuseLine(*reading, names, line.number, OverlongLineFinding());
    } else {
      TakeLine(*reading, names, line);
    }
  }
  return !line.overlong && !OutcomeKnown(readings);
}

// What the person who edits the file needs besides the refusal itself: how
// the file was read.
void AddReadingNotes(Reading& chosen, const Readings& readings, const CompileNames& names) {
  std::vector<Diagnostic>& refusal = chosen.findings.refusal;
  const EncodingVote& vote = readings.vote;
  if (chosen.utf8) {
    refusal.push_back({names.datName, vote.byteOrderMark ? 1 : vote.firstMultibyteLine, 0, Severity::kNote,
                       vote.byteOrderMark ? "the file is read as UTF-8, as its byte-order mark says"
                                          : "the file is read as UTF-8, since it is valid UTF-8 throughout"});
  }
  if (readings.firstLineFeed > 0) {
    refusal.push_back({names.datName, readings.firstLineFeed, 0, Severity::kNote,
                       "the file has LF line ends; they are read as CR LF"});
  }
}

// Reports the chosen reading's warnings and, when it refused, its refusal.
void ReportFindings(Reading& chosen, Readings& readings, const CompileNames& names, Reporter& reporter) {
  for (const Diagnostic& warning : chosen.findings.warnings) reporter.Report(warning);
  if (chosen.findings.moreWarnings > 0) {
    reporter.Report({names.datName, 0, 0, Severity::kNote,
                     Number(chosen.findings.moreWarnings) + " more warnings like these"});
  }
  if (!chosen.findings.refused) return;
  AddReadingNotes(chosen, readings, names);
  for (const Diagnostic& diagnostic : chosen.findings.refusal) reporter.Report(diagnostic);
}

}  // namespace

Compiled CompileTextForm(TextFormReader& reader, const CompileNames& names, Reporter& reporter) {
  Readings readings;
  TextLine line;
  for (;;) {
    bool atEnd = false;
    int code = AtTextEnd(reader, atEnd);
    if (code == 0 && !atEnd) code = ReadTextLine(reader, line);
    if (code != 0) return {SystemFailure(code, names.datName, kReading, reporter), {}};
    if (atEnd) break;
    const bool goOn = TakeRawLine(readings, reader, line, names);
    ShowAgreedProgress(readings, reporter);
    if (!goOn) break;
  }
  // The way the file is meant, as far as it has been read; the other
  // reading no longer counts.
  CountStart(readings.vote, reader);
  Reading& chosen = readings.Chosen();
  (chosen.utf8 ? readings.vote.cp437Possible : readings.vote.utf8Possible) = false;
  TakeEnd(chosen, names, readings.lastLine);
  ShowAgreedProgress(readings, reporter);
  ReportFindings(chosen, readings, names, reporter);
  if (chosen.findings.refused) return {chosen.findings.result, {}};
  return {{}, std::move(chosen.writer)};
}

ConversionResult Compile(const std::string& datName, const std::string& ralName, Reporter& reporter) {
  ConversionFiles files;
  const Compiled compiled = CompileToTarget(files, {datName, ralName}, ralName, reporter);
  if (compiled.result.code != 0) return compiled.result;
  // The whole file in one write, once every record is known.
  if (const int code = WriteOutput(files.output, compiled.language.bytes); code != 0) {
    return SystemFailure(code, ralName, kWriting, reporter);
  }
  return CommitTarget(files, Backup::kKeep, compiled.language.promptCount, reporter);
}
