/* The floor of one run: only the work that a conversion cannot avoid, in
 * the cheapest form, so that the tool's own run can be measured against it.
 *
 *   floor INPUT EXPECTED TARGET PROMPTS SUMMARY [guarded]
 *
 * It reads INPUT whole, writes the bytes of EXPECTED (the output the tool
 * would write, read here since the floor does no converting) to an unnamed
 * temporary file in TARGET's directory (Linux's O_TMPFILE), syncs it,
 * keeps the TARGET it replaces as TARGET.BAK (a hard link under a
 * temporary name, renamed over the older backup), names the new file (a
 * link through /proc), renames it over TARGET and syncs the directory; and
 * it writes the banner, one progress line per prompt with its text built
 * from integers, and the summary line naming SUMMARY, as the tool writes
 * them: on a terminal each in a write of its own, elsewhere the banner and
 * the progress lines in one write before the rename and the summary in
 * another after it. Reading EXPECTED is the one step the tool does not
 * take; it costs a few microseconds of a run of a millisecond. Link it
 * statically, as the tool is.
 *
 * With "guarded" it also makes the system calls that the tool's file layer
 * needs for its safety and the floor otherwise leaves out: the two signals
 * set aside (a broken pipe, a file-size limit), the signal mask around the
 * renames, a look at the standard descriptors, the stats that tell a
 * regular target from a special one and the input from the target, the
 * question whether the target may be written, the look for /proc, the
 * owner and mode put back, the look at what stands under the backup's
 * name, and the random bytes of the temporary names. So the rest of the
 * gap between the tool and this floor is the tool's own work. */
#define _GNU_SOURCE
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

static char buffer[1 << 20];
static char expected[1 << 20];
/* The console's bytes gathered off a terminal: the banner and at most
 * 65535 progress lines of 19 bytes. */
static char console[64 + 65535 * 19];
static size_t gathered;
static int interactive;

/* Reads the open file `fd` whole into `into`. */
static size_t ReadAll(int fd, char *into, size_t size) {
  size_t filled = 0;
  ssize_t got;
  if (fd < 0) exit(2);
  while (filled < size && (got = read(fd, into + filled, size - filled)) > 0) filled += (size_t)got;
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

/* The guarded calls before the output is created. */
static void GuardedStart(int input, const char *target) {
  struct pollfd standard[3] = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}};
  struct stat status;
  (void)poll(standard, 3, 0);
  signal(SIGPIPE, SIG_IGN);
  signal(SIGXFSZ, SIG_IGN);
  fstat(input, &status);
  stat(target, &status);
  lstat(target, &status);
  stat(target, &status);
  faccessat(AT_FDCWD, target, W_OK, AT_EACCESS);
}

int main(int argc, char **argv) {
  static const char banner[] = "LEXIMILL v1.0   The easy way to edit the RA language file.\r\n\r\n";
  char directory[4096];
  char summary[4200];
  char backup[4200];
  char named[4200];
  char entry[64];
  const char *slash;
  struct stat status;
  sigset_t all, previous;
  char random[4];
  size_t size;
  unsigned prompts, prompt;
  int fd, input, guarded;
  if (argc != 6 && !(argc == 7 && strcmp(argv[6], "guarded") == 0)) {
    fprintf(stderr, "usage: floor INPUT EXPECTED TARGET PROMPTS SUMMARY [guarded]\n");
    return 1;
  }
  guarded = argc == 7;
  interactive = isatty(1);
  Put(banner, sizeof banner - 1);
  input = open(argv[1], O_RDONLY);
  if (input < 0) return 2;
  if (guarded) GuardedStart(input, argv[3]);
  ReadAll(input, buffer, sizeof buffer);
  fd = open(argv[2], O_RDONLY);
  size = ReadAll(fd, expected, sizeof expected);
  close(fd);
  prompts = (unsigned)strtoul(argv[4], NULL, 10);
  /* The temporary file goes in the target's directory. */
  slash = strrchr(argv[3], '/');
  if (slash != NULL) {
    snprintf(directory, sizeof directory, "%.*s", (int)(slash - argv[3] + 1), argv[3]);
  } else {
    snprintf(directory, sizeof directory, "./");
  }
  fd = open(directory, O_TMPFILE | O_WRONLY, 0600);
  if (fd < 0) return 4;
  if (guarded) (void)access("/proc/self/fd", X_OK);
  for (prompt = 1; prompt <= prompts; ++prompt) Progress(prompt, prompts);
  Flush();
  if (write(fd, expected, size) != (ssize_t)size) return 5;
  if (guarded) {
    fstat(fd, &status);
    fchmod(fd, status.st_mode & 07777);
  }
  if (fsync(fd) != 0) return 5;
  if (guarded) {
    sigfillset(&all);
    sigprocmask(SIG_BLOCK, &all, &previous);
  }
  snprintf(backup, sizeof backup, "%s.BAK", argv[3]);
  snprintf(named, sizeof named, "%sFLOOR.TMP", directory);
  if (guarded) {
    lstat(backup, &status);
    (void)getrandom(random, sizeof random, 0);
  }
  if (link(argv[3], named) != 0 || rename(named, backup) != 0) return 8;
  snprintf(entry, sizeof entry, "/proc/self/fd/%d", fd);
  if (linkat(AT_FDCWD, entry, AT_FDCWD, named, AT_SYMLINK_FOLLOW) != 0 || close(fd) != 0) return 6;
  if (rename(named, argv[3]) != 0) return 6;
  if (guarded) sigprocmask(SIG_SETMASK, &previous, NULL);
  fd = open(directory, O_RDONLY | O_DIRECTORY);
  if (fd < 0 || fsync(fd) != 0) return 7;
  close(fd);
  close(input);
  Put(summary, (size_t)snprintf(summary, sizeof summary, "Created %s with %u language-prompts.\r\n", argv[5], prompts));
  Flush();
  return 0;
}
