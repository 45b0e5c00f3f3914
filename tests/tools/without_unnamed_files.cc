// Runs a program as it runs on a system whose file systems offer no
// unnamed temporary files: every open with O_TMPFILE fails with
// EOPNOTSUPP, as on a file system that does not support it, so that the
// program takes its way with a named temporary file.
//   without_unnamed_files PROGRAM [ARGUMENT...]
// A seccomp filter does the refusing; it stays with the program across
// its exec, and needs no privilege (no_new_privs is set for it).
#include <fcntl.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>

namespace {

#if defined(__x86_64__)
constexpr unsigned kArchitecture = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
constexpr unsigned kArchitecture = AUDIT_ARCH_AARCH64;
#else
#error "the architecture of this machine is not known to the filter"
#endif

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the flags' low word is read first");

// The bit that sets O_TMPFILE apart from O_DIRECTORY.
constexpr unsigned kUnnamedBit = static_cast<unsigned>(O_TMPFILE & ~O_DIRECTORY);

// Where a call's argument `index` begins in the data that the filter sees.
constexpr unsigned Argument(unsigned index) {
  return static_cast<unsigned>(offsetof(seccomp_data, args)) + 8 * index;
}

constexpr sock_filter Load(unsigned offset) { return BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offset); }

constexpr sock_filter Return(unsigned value) { return BPF_STMT(BPF_RET | BPF_K, value); }

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: without_unnamed_files PROGRAM [ARGUMENT...]\n");
    return 2;
  }
  const unsigned refuse = SECCOMP_RET_ERRNO | (EOPNOTSUPP & SECCOMP_RET_DATA);
  // openat's flags are its argument 2; open's (x86-64 only) its argument 1.
  sock_filter program[] = {
      Load(offsetof(seccomp_data, arch)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kArchitecture, 1, 0),
      Return(SECCOMP_RET_ALLOW),
      Load(offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_openat, 0, 3),
      Load(Argument(2)),
      BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, kUnnamedBit, 0, 1),
      Return(refuse),
#ifdef __NR_open
      Load(offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_open, 0, 3),
      Load(Argument(1)),
      BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, kUnnamedBit, 0, 1),
      Return(refuse),
#endif
      Return(SECCOMP_RET_ALLOW),
  };
  const sock_fprog filter = {static_cast<unsigned short>(sizeof program / sizeof program[0]), program};
  if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 || prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter) != 0) {
    std::fprintf(stderr, "without_unnamed_files: cannot install the filter: %s\n", std::strerror(errno));
    return 2;
  }
  execv(argv[1], argv + 1);
  std::fprintf(stderr, "without_unnamed_files: cannot run %s: %s\n", argv[1], std::strerror(errno));
  return 2;
}
