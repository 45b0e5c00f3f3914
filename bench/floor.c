/* The floor of one run: only the work that a conversion cannot avoid, in
 * the cheapest form, so that the tool's own run can be measured against it.
 *
 *   floor INPUT EXPECTED TARGET PROMPTS SUMMARY [guarded]
 *
 * It reads INPUT whole, writes the bytes of EXPECTED (the output the tool
 * would write, read here since the floor does no converting) to a
 * temporary file beside TARGET, syncs it, keeps the TARGET it replaces as
 * TARGET.BAK (a hard link, the older backup removed first), renames the
 * new file over TARGET and syncs the directory; and it writes the banner,
 * one progress line per prompt with its text built from integers, and the
 * summary line naming SUMMARY, as the tool writes them: on a terminal each
 * in a write of its own, elsewhere the banner and the progress lines in
 * one write before the rename and the summary in another after it.
 * Reading EXPECTED is the one step the tool does not take; it costs a few
 * microseconds of a run of a millisecond. Link it statically, as the tool
 * is.
 *
 * With "guarded" it also makes the system calls that the tool's file layer
 * needs for its safety and the floor otherwise leaves out: a handler for
 * every signal that ends a process, the signal mask around the temporary
 * name, a look at the standard descriptors, the stats that tell a regular
 * target from a special one and the input from the target, the mode put
 * back, and the random bytes of the temporary name. So the rest of the gap
 * between the tool and this floor is the tool's own work. */
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

static char input[1 << 20];
static char expected[1 << 20];
/* The console's bytes gathered off a terminal: the banner and at most
 * 65535 progress lines of 19 bytes. */
static char console[64 + 65535 * 19];
static size_t gathered;
static int interactive;

static size_t ReadAll(const char *name, char *buffer, size_t size) {
  int fd = open(name, O_RDONLY);
  size_t filled = 0;
  ssize_t got;
  if (fd < 0) exit(2);
  while (filled < size && (got = read(fd, buffer + filled, size - filled)) > 0) filled += (size_t)got;
  close(fd);
  return filled;
}

static void Put(const char *text, size_t size) {
  if (!interactive) {
    memcpy(console + gathered, text, size);
    gathered += size;
    return;
  }
  if (write(1, text, size) < 0) exit(3);
}

/* Writes out what is gathered. */
static void Flush(void) {
  if (gathered > 0 && write(1, console, gathered) < 0) exit(3);
  gathered = 0;
}

/* "Progress : " and the percentage in a field of 6 with two decimals, "%", CR. */
static void Progress(unsigned current, unsigned count) {
  unsigned hundredths = (unsigned)(((unsigned long long)current * 20000 + count) / (2ull * count));
  unsigned whole = hundredths / 100;
  char line[19];
  memcpy(line, "Progress :   0.00%\r", 19);
  line[13] = (char)('0' + whole % 10);
  if (whole >= 10) line[12] = (char)('0' + whole / 10 % 10);
  if (whole >= 100) line[11] = '1';
  line[15] = (char)('0' + hundredths % 100 / 10);
  line[16] = (char)('0' + hundredths % 10);
  Put(line, sizeof line);
}

static void OnSignal(int signal) { (void)signal; }

static void GuardedCalls(const char *input, const char *target) {
  static const int kept[] = {SIGKILL, SIGSTOP, SIGPIPE, SIGXFSZ, SIGCHLD, SIGCONT,
                             SIGTSTP, SIGTTIN, SIGTTOU, SIGURG, SIGWINCH};
  struct sigaction action;
  struct pollfd standard[3] = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}};
  struct stat status;
  sigset_t all, previous;
  char random[8];
  int signal, i;
  memset(&action, 0, sizeof action);
  action.sa_handler = OnSignal;
  sigfillset(&all);
  (void)poll(standard, 3, 0);
  for (signal = 1; signal < NSIG; ++signal) {
    int skip = signal > SIGSYS && signal < SIGRTMIN;
    for (i = 0; i < (int)(sizeof kept / sizeof kept[0]); ++i) skip |= signal == kept[i];
    if (!skip) sigaction(signal, &action, NULL);
  }
  for (i = 0; i < 3; ++i) {
    sigprocmask(SIG_BLOCK, &all, &previous);
    sigprocmask(SIG_SETMASK, &previous, NULL);
  }
  stat(input, &status);
  stat(target, &status);
  lstat(target, &status);
  stat(input, &status);
  stat(target, &status);
  chmod(target, status.st_mode & 07777);
  (void)getrandom(random, sizeof random, 0);
}

int main(int argc, char **argv) {
  static const char banner[] = "LEXIMILL v1.0   The easy way to edit the RA language file.\r\n\r\n";
  char temporary[4200];
  char directory[4096];
  char summary[4200];
  char backup[4200];
  const char *slash;
  size_t size;
  unsigned prompts, prompt;
  int fd;
  if (argc != 6 && !(argc == 7 && strcmp(argv[6], "guarded") == 0)) {
    fprintf(stderr, "usage: floor INPUT EXPECTED TARGET PROMPTS SUMMARY [guarded]\n");
    return 1;
  }
  if (argc == 7) GuardedCalls(argv[1], argv[3]);
  interactive = isatty(1);
  Put(banner, sizeof banner - 1);
  ReadAll(argv[1], input, sizeof input);
  size = ReadAll(argv[2], expected, sizeof expected);
  prompts = (unsigned)strtoul(argv[4], NULL, 10);
  /* The temporary file goes beside the target, in the target's directory. */
  slash = strrchr(argv[3], '/');
  if (slash != NULL) {
    snprintf(directory, sizeof directory, "%.*s", (int)(slash - argv[3] + 1), argv[3]);
  } else {
    snprintf(directory, sizeof directory, "./");
  }
  snprintf(temporary, sizeof temporary, "%s.floor-XXXXXX", directory);
  fd = mkstemp(temporary);
  if (fd < 0) return 4;
  for (prompt = 1; prompt <= prompts; ++prompt) Progress(prompt, prompts);
  Flush();
  if (write(fd, expected, size) != (ssize_t)size || fsync(fd) != 0 || close(fd) != 0) return 5;
  snprintf(backup, sizeof backup, "%s.BAK", argv[3]);
  unlink(backup);  /* no backup yet is fine */
  if (link(argv[3], backup) != 0) return 8;
  if (rename(temporary, argv[3]) != 0) return 6;
  fd = open(directory, O_RDONLY);
  if (fd < 0 || fsync(fd) != 0) return 7;
  close(fd);
  Put(summary, (size_t)snprintf(summary, sizeof summary, "Created %s with %u language-prompts.\r\n", argv[5], prompts));
  Flush();
  return 0;
}
