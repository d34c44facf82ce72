// peak_memory_of FILE PROGRAM ARGS...: runs PROGRAM and writes its peak
// resident memory in KB to FILE, then its processor time in seconds. A process started straight from the large
// benchmark would be charged with the benchmark's own memory, which the
// kernel counts into the peak of a process that shared it before exec; a
// child forked from this small one starts clean.

#include <cstdio>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

int main(int argc, char** argv) {
  if (argc < 3) return 125;
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::execvp(argv[2], argv + 2);
    ::_exit(127);
  }
  int status = 0;
  struct rusage usage {};
  if (pid < 0 || ::wait4(pid, &status, 0, &usage) != pid) return 125;
  if (std::FILE* out = std::fopen(argv[1], "w")) {
    const double seconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    std::fprintf(out, "%ld %.3f\n", usage.ru_maxrss, seconds);
    std::fclose(out);
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 126;
}
