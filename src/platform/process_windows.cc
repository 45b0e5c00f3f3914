// The process on Windows: its set-up, its Ctrl-C handler, its end and its
// standard streams. An interruption or an early end removes the pending
// temporary file of the file layer (pending_windows.h).
#include "platform/pending_windows.h"

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "codecs/cp437.h"
#include "platform/process.h"

char pendingTemporary[kLongestTemporaryName];
HANDLE pendingHandle = INVALID_HANDLE_VALUE;

namespace {

// The most bytes that one console write moves: old consoles refuse large ones.
constexpr size_t kLargestConsoleWrite = 16384;

// Held while a temporary file is created, renamed or removed and its name
// recorded, so that the interruption handler, which runs on a thread of its
// own, never misses a file that exists. A flag set and cleared with
// interlocked exchanges: it needs no initialisation and cannot fail, so the
// handler may take it at any moment, and it ends the process holding it.
LONG volatile pendingLock = 0;

// Runs on a thread of its own on Ctrl-C, Ctrl-Break or when the console
// closes: removes the temporary file and, with the lock still held so that
// the main thread creates or renames nothing more, ends the process at once
// with the status of a program that Ctrl-C ended. Ending it here, rather
// than through the system's own handler, leaves no run that was cut short
// with a status that looks like success.
BOOL WINAPI OnInterruption(DWORD event) {
  static_cast<void>(event);
  LockPending();
  RemovePendingTemporary(false);
  TerminateProcess(GetCurrentProcess(), STATUS_CONTROL_C_EXIT);
  return FALSE;  // reached only should the process fail to end
}

// Writes all of `text` to the standard handle `which`, or as much as a
// closed or broken stream takes.
void WriteStream(DWORD which, std::string_view text) {
  HANDLE stream = GetStdHandle(which);
  if (stream == nullptr || stream == INVALID_HANDLE_VALUE) return;  // no console: text lost
  while (!text.empty()) {
    DWORD written = 0;
    const DWORD size = static_cast<DWORD>(text.size() < kLargestConsoleWrite ? text.size() : kLargestConsoleWrite);
    if (!WriteFile(stream, text.data(), size, &written, nullptr) ||
        written == 0) {
      return;  // a closed or broken console loses the text, nothing more
    }
    text.remove_prefix(written);
  }
}

}  // namespace

void LockPending() {
  while (InterlockedCompareExchange(&pendingLock, 1, 0) != 0) Sleep(1);
}

void UnlockPending() { InterlockedExchange(&pendingLock, 0); }

void RemovePendingTemporary(bool closeHandle) {
  if (closeHandle && pendingHandle != INVALID_HANDLE_VALUE) {
    CloseHandle(pendingHandle);  // the file is removed next in any case
  }
  pendingHandle = INVALID_HANDLE_VALUE;
  if (pendingTemporary[0] != '\0') {
    DeleteFileA(pendingTemporary);  // nothing more can be done when this fails
  }
  pendingTemporary[0] = '\0';
}

void WriteStandardOutput(std::string_view text) { WriteStream(STD_OUTPUT_HANDLE, text); }

namespace {

// The code page that the console shows text in.
UINT ConsoleCodePage() {
  const UINT output = GetConsoleOutputCP();
  return output != 0 ? output : GetOEMCP();
}

}  // namespace

bool AppendConsoleCharacter(std::string& out, char32_t character) {
  static const UINT codePage = ConsoleCodePage();
  if (codePage == CP_UTF8) {
    AppendUtf8(out, character);
    return true;
  }
  wchar_t wide[2];
  int units = 1;
  if (character > 0xFFFF) {
    wide[0] = static_cast<wchar_t>(0xD800 + ((character - 0x10000) >> 10));
    wide[1] = static_cast<wchar_t>(0xDC00 + ((character - 0x10000) & 0x3FF));
    units = 2;
  } else {
    wide[0] = static_cast<wchar_t>(character);
  }
  char bytes[16];
  BOOL lacked = FALSE;
  int size = WideCharToMultiByte(codePage, WC_NO_BEST_FIT_CHARS, wide, units, bytes, sizeof bytes, nullptr, &lacked);
  if (size <= 0 && GetLastError() == ERROR_INVALID_FLAGS) {
    // Some code pages take no flags, nor tell of a character they lack.
    lacked = FALSE;
    size = WideCharToMultiByte(codePage, 0, wide, units, bytes, sizeof bytes, nullptr, nullptr);
  }
  if (size <= 0 || lacked) return false;
  out.append(bytes, static_cast<size_t>(size));
  return true;
}

bool StandardOutputIsTerminal() {
  DWORD mode = 0;
  HANDLE stream = GetStdHandle(STD_OUTPUT_HANDLE);
  return stream != nullptr && stream != INVALID_HANDLE_VALUE && GetConsoleMode(stream, &mode) != 0;
}

std::string SystemMessage(int code) {
  char text[512];
  const DWORD size = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                    static_cast<DWORD>(code), MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), text,
                                    sizeof text, nullptr);
  std::string message(text, size);
  while (!message.empty() && (message.back() == '.' || message.back() == '\n' || message.back() == '\r' ||
                              message.back() == ' ')) {
    message.pop_back();
  }
  if (message.empty()) message = "system error " + std::to_string(code);
  return message;
}

void WriteStandardError(std::string_view text) { WriteStream(STD_ERROR_HANDLE, text); }

int PrepareProcess() {
  // A name on an empty or unready drive fails with its code instead of
  // waiting on a message box.
  // SetErrorMode returns the mode it replaces, which is then kept as well.
  const UINT quiet = SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX;
  SetErrorMode(SetErrorMode(quiet) | quiet);
  // WriteStandardOutput passes bytes straight to WriteFile; binary mode makes any
  // output of the C runtime itself just as byte-exact. Without a standard
  // output there is nothing to set, and a failure leaves only that runtime
  // output translated.
  HANDLE console = GetStdHandle(STD_OUTPUT_HANDLE);
  if (console != nullptr && console != INVALID_HANDLE_VALUE && _fileno(stdout) >= 0) {
    _setmode(_fileno(stdout), _O_BINARY);
  }
  // Should this fail, an interruption ends the run as it would anyway, only
  // without removing the temporary file.
  SetConsoleCtrlHandler(OnInterruption, TRUE);
  return 0;
}

void EndProcess(int status) {
  LockPending();
  RemovePendingTemporary(true);
  UnlockPending();
  std::exit(status);
}

