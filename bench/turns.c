/* Runs two commands in turn, many times, and reports how long each takes
 * and the first's time as a ratio to the second's. Taking them in turn
 * (A B, then B A, and so on) lets the machine's drift fall on both alike.
 *
 *   turns ROUNDS COMMAND-A... -- COMMAND-B... [-- PREPARE...]
 *
 * Each run's standard output goes to /dev/null; its time is from the spawn
 * to the end of its wait. PREPARE, when given, runs before every run of
 * either, untimed, so that each finds the same files. The medians are
 * reported, in microseconds. */
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <fcntl.h>
#include <unistd.h>

extern char **environ;

static double Now(void) {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return (double)now.tv_sec * 1e6 + (double)now.tv_nsec / 1e3;
}

/* The microseconds one run of `argv` takes; exits when it fails. */
static double RunOnce(char **argv) {
  posix_spawn_file_actions_t actions;
  pid_t pid;
  int status = 0;
  double start;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  start = Now();
  if (posix_spawn(&pid, argv[0], &actions, NULL, argv, environ) != 0) {
    fprintf(stderr, "turns: cannot start %s\n", argv[0]);
    exit(1);
  }
  waitpid(pid, &status, 0);
  posix_spawn_file_actions_destroy(&actions);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    fprintf(stderr, "turns: %s failed\n", argv[0]);
    exit(1);
  }
  return Now() - start;
}

static int Compare(const void *a, const void *b) {
  double x = *(const double *)a, y = *(const double *)b;
  return (x > y) - (x < y);
}

/* Runs `prepare`, if any, then times `argv`. */
static double RunPrepared(char **prepare, char **argv) {
  if (prepare != NULL) RunOnce(prepare);
  return RunOnce(argv);
}

int main(int argc, char **argv) {
  int rounds, split, round;
  char **first, **second, **prepare = NULL;
  double *a, *b;
  if (argc < 5 || (rounds = atoi(argv[1])) < 1) {
    fprintf(stderr, "usage: turns ROUNDS COMMAND-A... -- COMMAND-B... [-- PREPARE...]\n");
    return 2;
  }
  for (split = 2; split < argc && strcmp(argv[split], "--") != 0; ++split) {
  }
  if (split >= argc - 1) return 2;
  argv[split] = NULL;
  first = argv + 2;
  second = argv + split + 1;
  for (++split; split < argc && strcmp(argv[split], "--") != 0; ++split) {
  }
  if (split < argc - 1) {
    argv[split] = NULL;
    prepare = argv + split + 1;
  }
  a = malloc(sizeof *a * (size_t)rounds);
  b = malloc(sizeof *b * (size_t)rounds);
  for (round = 0; round < 20; ++round) {  /* warm-up: caches, page cache */
    RunPrepared(prepare, first);
    RunPrepared(prepare, second);
  }
  for (round = 0; round < rounds; ++round) {
    if (round % 2 == 0) {
      a[round] = RunPrepared(prepare, first);
      b[round] = RunPrepared(prepare, second);
    } else {
      b[round] = RunPrepared(prepare, second);
      a[round] = RunPrepared(prepare, first);
    }
  }
  qsort(a, (size_t)rounds, sizeof *a, Compare);
  qsort(b, (size_t)rounds, sizeof *b, Compare);
  printf("%8.0f us  %s\n%8.0f us  %s\n   ratio  %.2f\n", a[rounds / 2], first[0], b[rounds / 2], second[0],
         a[rounds / 2] / b[rounds / 2]);
  return 0;
}
