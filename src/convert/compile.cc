// Compile: the text form, read line by line, to its language file, built in
// memory and written whole. A text form that does not fit its layout is
// checked to its end all the same, so that one run reports every error.
#include <algorithm>
#include <cstdint>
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

// The errors, and apart from them the warnings, shown of one reading at
// most; the rest are counted.
constexpr uint32_t kShownErrors = 20;
constexpr uint32_t kShownWarnings = 20;

// kDone: nothing more of the file is checked, after the lines beyond the
// count or once the file is seen to be no text form.
enum class Phase { kLinesLine, kPrompts, kAfterLastPrompt, kDone };

// Where a reading stands in the text form.
struct Position {
  Phase phase = Phase::kLinesLine;
  uint32_t linesLine = 0;       // where "LINES=" stands
  uint16_t promptCount = 0;
  bool counted = false;         // promptCount comes from a LINES= line read; otherwise
                                // the prompt lines are checked but not counted
  uint32_t nextPrompt = 1;
  uint32_t lastPrompt = 0;      // the prompt of the last prompt line taken
  uint32_t lastPromptLine = 0;  // and where it stands
  uint32_t handled = 0;         // prompts handled before the first refusal
};

// What a reading has to say about the text form.
struct Findings {
  ConversionResult result;          // the first refusal's status and file; code 0 while none
  std::vector<Diagnostic> shown;    // the errors and warnings shown, with their notes, as found
  uint32_t errors = 0;              // every error, shown or not
  uint32_t warnings = 0;            // every warning, shown or not
  uint32_t replacements = 0;        // U+FFFD characters, which only the first error names
  bool replacementShown = false;
  uint32_t latin1Line = 0;          // the first keys column holding ° where the filler belongs
  uint32_t latin1Column = 0;
  uint32_t latin1Lines = 0;         // the lines whose keys column holds it
};

bool Refused(const Findings& findings) { return findings.result.code != 0; }

// One way of reading the text form: its bytes as CP437, or its characters
// as UTF-8, each taken as its CP437 byte. While it is not known which way
// the file is meant, both run side by side, each to the end of the file.
struct Reading {
  bool utf8 = false;
  Position at;
  Findings findings;
  LanguageWriter writer;
  std::string decoded;  // room for a line decoded from UTF-8
  PromptLine parsed;    // room for a line parsed
};

std::string Number(uint32_t value) { return FormatDecimal(value); }

// Adds an error, with the notes that go with it, as the first refusal or
// one more.
void Refuse(Reading& reading, ConversionResult result, Diagnostic error, std::vector<Diagnostic> notes = {}) {
  Findings& findings = reading.findings;
  if (!Refused(findings)) findings.result = std::move(result);
  if (findings.errors++ >= kShownErrors) return;
  error.utf8 = true;
  findings.shown.push_back(std::move(error));
  for (Diagnostic& note : notes) {
    note.utf8 = true;
    findings.shown.push_back(std::move(note));
  }
}

// Refuses the text form at line `line`, whose characters are the CP437
// bytes `text`, with `finding`.
void RefuseLine(Reading& reading, const CompileNames& names, uint32_t line, std::string_view text,
                const LineFinding& finding) {
  Refuse(reading, {kMalformedTextForm, names.datName},
         {names.datName, line, DisplayColumn(text, finding.column), Severity::kError, finding.message});
}

void Warn(Reading& reading, const CompileNames& names, uint32_t line, std::string_view text,
          const LineFinding& finding) {
  Findings& findings = reading.findings;
  if (findings.warnings++ >= kShownWarnings) return;
  findings.shown.push_back(
      {names.datName, line, DisplayColumn(text, finding.column), Severity::kWarning, finding.message, true});
}

bool IsComment(std::string_view line) { return !line.empty() && line.front() == ';'; }

constexpr char32_t kReplacementCharacter = 0xFFFD;

// The line's characters, read as UTF-8, as CP437 bytes in reading.decoded,
// one a character (Utf8ToCp437); `fault`, fresh for each line, tells of the
// first that CP437 cannot take, and U+FFFD is counted over the whole file.
void DecodeLine(Reading& reading, std::string_view text, Utf8Faults& fault) {
  reading.decoded.clear();
  Utf8ToCp437(text, reading.decoded, fault);
  reading.findings.replacements += fault.replacements;
}

// What a byte that is not UTF-8 is, in a file read as UTF-8.
std::string InvalidByteText(const EncodingVote& vote, uint8_t byte) {
  const std::string named = "byte $" + HexByte(byte) + " is not UTF-8";
  switch (vote.mark) {
    case ByteOrderMark::kUtf8: return named + ", in a file that UTF-8's byte-order mark begins";
    case ByteOrderMark::kUtf16LittleEndian:
    case ByteOrderMark::kUtf16BigEndian:
      return "a UTF-16 code unit that is no character (half a surrogate pair, or a last byte alone), in a file "
             "that UTF-16's byte-order mark begins";
    case ByteOrderMark::kNone: break;
  }
  std::string text = named + ", though the rest of the file is";
  if (byte >= 0xA0) {
    text += " (in Latin-1 it is ";
    AppendUtf8(text, byte);
    text += ", typed by an editor that took the file for Latin-1?)";
  }
  return text;
}

// Refuses a line read as UTF-8 at its first fault; after the first U+FFFD,
// the others are only counted, and their lines are refused without a word
// of their own (TakeLine checks them no further).
void RefuseFault(Reading& reading, const CompileNames& names, const EncodingVote& vote, uint32_t line,
                 const Utf8Faults& fault) {
  const Utf8Fault& first = fault.first;
  std::string message;
  if (first.invalid) {
    message = InvalidByteText(vote, first.byte);
  } else {
    message = CodePointText(first.character) + " \"";
    AppendUtf8(message, first.character);
    message += "\" has no CP437 byte";
    if (first.character == kReplacementCharacter) {
      if (reading.findings.replacementShown) return;  // said once: the note at the end counts them
      reading.findings.replacementShown = true;
      message += ": an editor writes it for a byte it could not read, and the byte is lost";
    }
  }
  Refuse(reading, {kMalformedTextForm, names.datName},
         {names.datName, line, DisplayColumn(reading.decoded, static_cast<uint32_t>(first.index + 1)),
          Severity::kError, message});
}

// Notes the first prompt line read as UTF-8 whose keys column holds °
// (U+00B0, CP437's $F8) where the filler ░ belongs, after its keys: the
// mark of a CP437 file that an editor read as Latin-1, where $B0 is °.
void LookForLatin1(Reading& reading, uint32_t line, std::string_view text) {
  Findings& findings = reading.findings;
  if (text.size() < 10) return;
  const size_t keysEnd = std::min(text.size(), size_t{15});
  for (size_t at = 9; at < keysEnd; ++at) {
    if (text[at] != '\xF8') continue;
    if (findings.latin1Lines++ > 0) return;
    findings.latin1Line = line;
    findings.latin1Column = DisplayColumn(text, static_cast<uint32_t>(at + 1));
    return;
  }
}

// Whether the reading's refusal comes from a file read as Latin-1: the
// filler ░ has become ° in more than one keys column. Every character
// from $80 up is then misread, so what the file holds is said once.
bool ReadAsLatin1(const Reading& reading) {
  return reading.utf8 && Refused(reading.findings) && reading.findings.latin1Lines > 1;
}

// Goes on with the prompt after `prompt`, whose line stands at `lineNumber`.
void Advance(Position& at, uint32_t prompt, uint32_t lineNumber) {
  at.lastPrompt = prompt;
  at.lastPromptLine = lineNumber;
  at.nextPrompt = prompt + 1;
  if (at.counted && at.nextPrompt > at.promptCount) at.phase = Phase::kAfterLastPrompt;
}

// The line of the next prompt: its record, appended while nothing has been
// refused. A line whose number is another prompt's goes on from that
// prompt, so that one line deleted or added is one error, not one for each
// line after it; a line without a number is passed over. With `quiet`, the
// line has been refused already and only its number counts.
void TakePromptLine(Reading& reading, const CompileNames& names, uint32_t lineNumber, std::string_view text,
                    bool quiet) {
  Position& at = reading.at;
  const uint16_t prompt = static_cast<uint16_t>(at.nextPrompt);
  PromptLine& parsed = reading.parsed;
  if (!ParsePromptLine(prompt, text, parsed)) {
    if (!quiet) RefuseLine(reading, names, lineNumber, text, parsed.error);
    if (parsed.resume == 0 || parsed.resume > at.promptCount) return;
    Advance(at, parsed.resume, lineNumber);
    return;
  }
  if (!quiet) {
    if (parsed.warned) Warn(reading, names, lineNumber, text, parsed.warning);
    std::string fault;
    if (!Refused(reading.findings) && !AppendRecord(reading.writer, parsed.record, fault)) {
      Refuse(reading, {kLanguageFileTooLarge, names.ralName}, {names.ralName, 0, 0, Severity::kError, fault},
             {{names.datName, lineNumber, 1, Severity::kNote, "prompt " + Number(prompt) + " is here"}});
    }
    if (!Refused(reading.findings)) ++at.handled;
  }
  Advance(at, prompt, lineNumber);
}

// The "LINES=" line: the count, and the language file's head. Without a
// count the prompt lines are still checked, the line itself first, should
// it be the line of prompt 1.
void TakeLinesLine(Reading& reading, const CompileNames& names, uint32_t lineNumber, std::string_view text,
                   bool quiet) {
  Position& at = reading.at;
  LineFinding finding;
  at.phase = Phase::kPrompts;
  const bool overlong = text.size() > kLongestTextLine;
  if (overlong) finding = OverlongLineFinding();
  if (overlong || !ParseLinesLine(text, at.promptCount, finding)) {
    if (!quiet) RefuseLine(reading, names, lineNumber, text, finding);
    at.promptCount = UINT16_MAX;
    TakePromptLine(reading, names, lineNumber, text, true);
    return;
  }
  at.linesLine = lineNumber;
  at.counted = true;
  if (at.promptCount == 0) at.phase = Phase::kAfterLastPrompt;
  std::string fault;
  if (!WriteFileHead(reading.writer, at.promptCount, fault)) {
    Refuse(reading, {kLanguageFileTooLarge, names.ralName}, {names.ralName, 0, 0, Severity::kError, fault},
           {{names.datName, lineNumber, DisplayColumn(text, 7), Severity::kNote, "the count comes from here"}});
  }
}

// A line after the last prompt: only a comment or an empty line may be one.
void TakeLineAfterLastPrompt(Reading& reading, const CompileNames& names, const TextLine& line) {
  if (line.text.empty() || IsComment(line.text)) return;
  Refuse(reading, {kMalformedTextForm, names.datName},
         {names.datName, reading.at.linesLine, 1, Severity::kError,
          "LINES=" + Number(reading.at.promptCount) + ", but prompt lines go on at line " + Number(line.number)},
         {{names.datName, line.number, 1, Severity::kNote,
           "raise LINES= to the number of prompts, or remove the lines from here on"}});
  reading.at.phase = Phase::kDone;
}

// Takes one line of the text form, as this reading reads it.
void TakeLine(Reading& reading, const CompileNames& names, const EncodingVote& vote, const TextLine& line) {
  if (reading.at.phase == Phase::kDone) return;
  if (reading.at.phase == Phase::kAfterLastPrompt) {
    TakeLineAfterLastPrompt(reading, names, line);
    return;
  }
  if (IsComment(line.text)) return;
  std::string_view text = line.text;
  Utf8Faults fault;
  if (reading.utf8) {
    DecodeLine(reading, line.text, fault);
    text = reading.decoded;
    if (fault.found) {
      if (!Refused(reading.findings)) reading.findings.result = {kMalformedTextForm, names.datName};
      RefuseFault(reading, names, vote, line.number, fault);
    }
    LookForLatin1(reading, line.number, text);
  }
  if (reading.at.phase == Phase::kLinesLine) {
    TakeLinesLine(reading, names, line.number, text, fault.found);
  } else {
    TakePromptLine(reading, names, line.number, text, fault.found);
  }
}

// The end of the text form, after line `lastLine`: a count not reached, or
// no count at all, is a refusal.
void TakeEnd(Reading& reading, const CompileNames& names, uint32_t lastLine) {
  const Position& at = reading.at;
  if (at.phase == Phase::kLinesLine) {
    Refuse(reading, {kMalformedTextForm, names.datName},
           {names.datName, lastLine > 0 ? lastLine : 1, 0, Severity::kError,
            lastLine > 0 ? "the file ends before its LINES= line, which gives the number of prompts"
                         : "the file is empty; expected \"LINES=\" and the number of prompts"});
  } else if (at.phase == Phase::kPrompts && at.counted) {
    const std::string after = at.lastPrompt == 0 ? "before prompt 1"
                                                 : "after prompt " + Number(at.lastPrompt) + " (line " +
                                                       Number(at.lastPromptLine) + ")";
    Refuse(reading, {kMalformedTextForm, names.datName},
           {names.datName, at.linesLine, 1, Severity::kError,
            "LINES=" + Number(at.promptCount) + ", but the file ends " + after});
  }
}

// Whether the first line of a file without a byte-order mark is UTF-16
// without its mark: two characters at least, ASCII, each beside a 0 byte,
// as every line of a text form in UTF-16 would be.
bool LooksLikeUtf16(std::string_view line) {
  if (line.size() < 4) return false;
  for (const size_t zero : {size_t{0}, size_t{1}}) {
    bool alike = true;
    for (size_t at = 0; at < line.size() && alike; ++at) {
      const uint8_t byte = static_cast<uint8_t>(line[at]);
      alike = at % 2 == zero ? byte == 0 : byte != 0 && byte < 0x80;
    }
    if (alike) return true;
  }
  return false;
}

// Whether a line, read after DOS's end-of-file mark, is a prompt line: three
// digits at least, a blank and the two hex digits of a colour.
bool LooksLikePromptLine(std::string_view line) {
  size_t digits = 0;
  while (digits < line.size() && line[digits] >= '0' && line[digits] <= '9') ++digits;
  uint8_t colour = 0;
  return digits >= 3 && line.size() >= digits + 3 && line[digits] == ' ' &&
         ParseHexPair(line[digits + 1], line[digits + 2], colour);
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
  uint32_t markLine = 0;       // where DOS's end-of-file mark stands, once read up to it
  std::string markLineText;    // what stands before it on its line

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

// Takes one line into every reading still possible; false once nothing
// more of the file is read: after an overlong line, or a first line that
// shows the file to be UTF-16 without its mark.
bool TakeRawLine(Readings& readings, const TextFormReader& reader, const TextLine& line,
                 const CompileNames& names) {
  readings.lastLine = line.number;
  if (line.endedByLineFeed && readings.firstLineFeed == 0) readings.firstLineFeed = line.number;
  if (line.endedByEndMark) {
    readings.markLine = line.number;
    readings.markLineText.assign(line.text);
  }
  CountLine(readings.vote, reader, line);
  const bool utf16 = line.number == 1 && reader.mark == ByteOrderMark::kNone && LooksLikeUtf16(line.text);
  for (Reading* reading : {&readings.cp437, &readings.utf8}) {
    if (!readings.Possible(*reading)) continue;
    if (line.overlong || utf16) {
      // Refused at once, whichever way the file is read, with nothing more read.
      const LineFinding finding =
          utf16 ? LineFinding{1, "every second byte of the file is 0, as in UTF-16 without its byte-order mark; "
                                 "save it as UTF-8, CP437, or UTF-16 with its mark"}
                : OverlongLineFinding();
      RefuseLine(*reading, names, line.number, line.text, finding);
      reading->at.phase = Phase::kDone;
    } else {
      TakeLine(*reading, names, readings.vote, line);
    }
  }
  return !line.overlong && !utf16;
}

// After DOS's end-of-file mark, at which the reading stands: reads on to
// the first line that is a prompt line; 0 when none follows.
int FindPromptLineAfterMark(TextFormReader& reader, TextLine& line, uint32_t& found) {
  found = 0;
  for (;;) {
    bool atEnd = false;
    int code = AtTextEnd(reader, atEnd);
    if (code != 0) return code;
    if (atEnd) {
      if (!AtEndOfFileMark(reader)) return 0;
      SkipEndOfFileMark(reader);
      continue;
    }
    if ((code = ReadTextLine(reader, line)) != 0) return code;
    if (LooksLikePromptLine(line.text)) {
      found = line.number;
      return 0;
    }
    if (line.overlong) return 0;
  }
}

// The number of characters in `text` as this reading reads it.
uint32_t CharacterCount(const Reading& reading, std::string_view text) {
  if (!reading.utf8) return static_cast<uint32_t>(text.size());
  uint32_t count = 0;
  for (char byte : text) count += (static_cast<uint8_t>(byte) & 0xC0) != 0x80 ? 1 : 0;
  return count;
}

// Refuses a text form in which prompt lines, the first at line `following`,
// come after DOS's end-of-file mark: what DOS reads ends there. This takes
// the place of the refusal of a file that ends before its count.
void RefuseEarlyMark(Reading& chosen, const Readings& readings, const CompileNames& names, uint32_t following) {
  const bool insideLine = readings.markLine != 0;
  const uint32_t line = insideLine ? readings.markLine : readings.lastLine + 1;
  const uint32_t column = insideLine ? CharacterCount(chosen, readings.markLineText) + 1 : 1;
  Refuse(chosen, {kMalformedTextForm, names.datName},
         {names.datName, line, column, Severity::kError,
          "a DOS end-of-file mark (Ctrl-Z) ends the text form here, but prompt lines follow (files joined?)"},
         {{names.datName, following, 0, Severity::kNote,
           "the first of them; remove the Ctrl-Z, or the lines from here on"}});
}

// What the person who edits the file needs besides the errors themselves:
// why the file holds them all, and how it was read.
void AddReadingNotes(Reading& chosen, const Readings& readings, const CompileNames& names) {
  std::vector<Diagnostic>& shown = chosen.findings.shown;
  const EncodingVote& vote = readings.vote;
  const Findings& findings = chosen.findings;
  const auto note = [&shown, &names](uint32_t line, uint32_t column, std::string message) {
    shown.push_back({names.datName, line, column, Severity::kNote, std::move(message), true});
  };
  if (findings.replacements > 0) {
    note(0, 0,
         "its prompt lines hold " + Number(findings.replacements) +
             " U+FFFD \"\xEF\xBF\xBD\": the editor that saved it could not read it, and the bytes it replaced are "
             "lost; take the file from its backup (or decompile the language file again), or open the original "
             "as CP437 (vim: :e ++enc=cp437)");
  }
  if (chosen.utf8) {
    static constexpr const char* kMarks[] = {"", "UTF-8, as its byte-order mark says",
                                             "UTF-16 (little-endian), as its byte-order mark says",
                                             "UTF-16 (big-endian), as its byte-order mark says"};
    const bool marked = vote.mark != ByteOrderMark::kNone;
    std::string how = marked ? kMarks[static_cast<int>(vote.mark)]
                             : vote.count.invalid == 0 ? "UTF-8, since it is valid UTF-8 throughout"
                                                       : "UTF-8, since it is valid UTF-8 throughout but for " +
                                                             Number(vote.count.invalid) +
                                                             (vote.count.invalid == 1 ? " byte" : " bytes");
    note(marked ? 1 : vote.firstMultibyteLine, 0, "the file is read as " + how);
  }
  if (readings.firstLineFeed > 0) note(readings.firstLineFeed, 0, "the file has LF line ends; they are read as CR LF");
}

// Reports the chosen reading's errors and warnings, with the notes that
// count those not shown.
void ReportFindings(Reading& chosen, Readings& readings, const CompileNames& names, Reporter& reporter) {
  Findings& findings = chosen.findings;
  if (ReadAsLatin1(chosen)) {
    findings.shown = {
        {names.datName, findings.latin1Line, findings.latin1Column, Severity::kError,
         "the keys column holds \xC2\xB0 (U+00B0) where the filler \xE2\x96\x91 belongs, as in " +
             Number(findings.latin1Lines) +
             " lines: an editor read this CP437 file as Latin-1, where $B0 is \xC2\xB0, and saved it as UTF-8, "
             "which changed every character from $80 up; iconv -f UTF-8 -t LATIN1 gives its bytes back",
         true},
        {names.datName, 0, 0, Severity::kNote,
         "the " + Number(findings.errors) + (findings.errors == 1 ? " error" : " errors") +
             " of the file as it stands come from this",
         true}};
    findings.errors = 1;
  }
  if (findings.warnings > kShownWarnings) {
    findings.shown.push_back({names.datName, 0, 0, Severity::kNote,
                              Number(findings.warnings - kShownWarnings) + " more warnings like these"});
  }
  if (findings.errors > kShownErrors) {
    findings.shown.push_back(
        {names.datName, 0, 0, Severity::kNote, Number(findings.errors - kShownErrors) + " more errors"});
  }
  if (Refused(findings)) AddReadingNotes(chosen, readings, names);
  for (const Diagnostic& diagnostic : findings.shown) reporter.Report(diagnostic);
}

}  // namespace

Compiled CompileTextForm(TextFormReader& reader, const CompileNames& names, Reporter& reporter) {
  Readings readings;
  TextLine line;
  bool goOn = true;
  for (;;) {
    bool atEnd = false;
    int code = AtTextEnd(reader, atEnd);
    if (code == 0 && !atEnd) code = ReadTextLine(reader, line);
    if (code != 0) return {SystemFailure(code, names.datName, kReading, reporter), {}};
    if (atEnd) break;
    goOn = TakeRawLine(readings, reader, line, names);
    ShowAgreedProgress(readings, reporter);
    if (!goOn) break;
  }
  // The way the file is meant, as far as it has been read; the other
  // reading no longer counts.
  CountStart(readings.vote, reader);
  Reading& chosen = readings.Chosen();
  (chosen.utf8 ? readings.vote.cp437Possible : readings.vote.utf8Possible) = false;
  uint32_t following = 0;
  if (goOn && AtEndOfFileMark(reader)) {
    if (const int code = FindPromptLineAfterMark(reader, line, following); code != 0) {
      return {SystemFailure(code, names.datName, kReading, reporter), {}};
    }
  }
  if (following != 0) {
    RefuseEarlyMark(chosen, readings, names, following);
  } else if (goOn) {
    TakeEnd(chosen, names, readings.lastLine);
  }
  ShowAgreedProgress(readings, reporter);
  ReportFindings(chosen, readings, names, reporter);
  if (Refused(chosen.findings)) return {chosen.findings.result, {}};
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
