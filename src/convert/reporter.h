// What a conversion tells the person who runs it, handed to the conversion
// by the program: a progress step per prompt, the summary of a finished
// run, and diagnostics that point at a place in a file. The program writes
// them to the console; a test records them.
#pragma once

#include <cstdint>
#include <string>

enum class Severity { kError, kWarning, kNote };

// One finding about a file. `line` and `column` count from 1, as an editor
// does (a column as GCC counts it: a character each, a tab to the next tab
// stop of every 8); 0 means the finding is not tied to a line or to a
// column.
struct Diagnostic {
  std::string file;
  uint32_t line = 0;
  uint32_t column = 0;
  Severity severity = Severity::kError;
  std::string message;  // what was expected and what was found
  bool utf8 = false;    // the message is UTF-8, quoting a text form's characters, to be
                        // shown in the console's encoding; otherwise it is as the system
                        // gives its names and words
};

class Reporter {
 public:
  virtual ~Reporter() = default;

  // Prompt `current` of `count` has been handled (1 <= current <= count).
  virtual void Progress(uint16_t current, uint16_t count) = 0;

  // The conversion has written `fileName`, with `count` prompts, and the
  // file is in place.
  virtual void Summary(const std::string& fileName, uint16_t count) = 0;

  virtual void Report(const Diagnostic& diagnostic) = 0;
};
