// POSIX: posix_spawn with three pipes, fed and drained together through poll so that
// neither side can block the other; fork with one pipe for a forked body.
#if !defined(_WIN32)  // Windows: run_process_windows.cc

#include "tests/support/run_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

// Runs a child process and collects its output and exit code, either from a program with its own
// arguments and environment or from a function in a forked copy. In both cases the parent closes
// its copies of the child's pipe ends, reads until end of file and only then reaps the child. A
// result that never reached a running child keeps started false, and one that ended by a signal
// keeps exit_code at -1.
extern char **environ;

namespace qxjtest {
namespace {

std::vector<std::string> Environment(const ProcessOptions &options) {
  std::vector<std::string> env;
  for (char **e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    bool replaced = false;
    // The comparison takes in the "=", so an option named PATH does not replace an entry such as
    // PATHEXT=x.
    for (const auto &[name, value] : options.env)
      replaced = replaced || entry.compare(0, name.size() + 1, name + "=") == 0;
    if (!replaced) env.push_back(entry);
  }
  for (const auto &[name, value] : options.env)
    if (!value.empty()) env.push_back(name + "=" + value);
  return env;
}

}  // namespace

// args must hold at least the program's path: argv[0] is used as it stands, with no search through
// PATH.
ProcessResult RunProcess(const std::vector<std::string> &args, const ProcessOptions &options) {
  ProcessResult r;
  int in[2], out[2], err[2];
  if (pipe(in) != 0) return r;
  if (pipe(out) != 0) {
    close(in[0]);
    close(in[1]);
    return r;
  }
  if (pipe(err) != 0) {
    for (int fd : {in[0], in[1], out[0], out[1]}) close(fd);
    return r;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err[1], 2);
  // The actions run in the order added, so the originals are closed after being duplicated. A
  // child that kept in[1] open would never see the end of its own input.
  for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]})
    posix_spawn_file_actions_addclose(&actions, fd);
  if (!options.directory.empty())
    posix_spawn_file_actions_addchdir_np(&actions, options.directory.c_str());
  // posix_spawn takes pointers to writable strings, hence the copies. They must not change once
  // their addresses are in argv, and the same holds for env_strings and envp.
  std::vector<std::string> argv_strings = args;
  std::vector<char *> argv;
  for (std::string &s : argv_strings) argv.push_back(s.data());
  argv.push_back(nullptr);
  std::vector<std::string> env_strings = Environment(options);
  std::vector<char *> envp;
  for (std::string &s : env_strings) envp.push_back(s.data());
  envp.push_back(nullptr);
  pid_t pid;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  // While the parent held out[1] or err[1] open, the reads below would never report end of file.
  close(in[0]);
  close(out[1]);
  close(err[1]);
  if (spawned != 0) {
    close(in[1]);
    close(out[0]);
    close(err[0]);
    return r;
  }
  r.started = true;
  // A child that exits without reading its input must not kill the test with SIGPIPE.
  signal(SIGPIPE, SIG_IGN);
  size_t fed = 0;
  if (options.input.empty()) {
    close(in[1]);
    in[1] = -1;
  } else {
    // A blocking write of a large input could stall here while the child stalls on a full output
    // pipe that nobody is reading.
    fcntl(in[1], F_SETFL, O_NONBLOCK);
  }
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::seconds(options.timeout_seconds);
  bool out_open = true, err_open = true, timed_out = false;
  while (out_open || err_open) {
    // poll skips negative descriptors and leaves their revents at 0, so closed streams drop out
    // without reordering the array.
    pollfd fds[3] = {{out_open ? out[0] : -1, POLLIN, 0},
                     {err_open ? err[0] : -1, POLLIN, 0},
                     {in[1], POLLOUT, 0}};
    // Recomputed each round against one fixed deadline, so a child that keeps printing cannot
    // extend its time.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0 || poll(fds, 3, static_cast<int>(left.count())) <= 0) {
      timed_out = true;
      break;
    }
    char buffer[65536];
    for (int k = 0; k < 2; ++k) {
      // Any event leads to a read, a hang-up included: the read then returns 0 and marks the
      // stream closed.
      if (fds[k].revents == 0) continue;
      const ssize_t n = read(fds[k].fd, buffer, sizeof buffer);
      if (n > 0) (k == 0 ? r.out : r.err).append(buffer, static_cast<size_t>(n));
      else (k == 0 ? out_open : err_open) = false;
    }
    if (in[1] >= 0 && fds[2].revents != 0) {
      const ssize_t n = write(in[1], options.input.data() + fed, options.input.size() - fed);
      // A write may take only part: if 65536 of 100000 bytes go through, the next round offers the
      // remaining 34464.
      if (n > 0) fed += static_cast<size_t>(n);
      if (n < 0 || fed == options.input.size()) {
        close(in[1]);
        in[1] = -1;
      }
    }
  }
  if (in[1] >= 0) close(in[1]);
  close(out[0]);
  close(err[0]);
  // Must come before waitpid, which would otherwise wait for a child that is still running.
  if (timed_out) kill(pid, SIGKILL);
  int status = 0;
  waitpid(pid, &status, 0);
  if (!timed_out && WIFEXITED(status)) r.exit_code = WEXITSTATUS(status);
  return r;
}

ProcessResult RunForked(const std::function<int(std::string *)> &body) {
  ProcessResult r;
  int report[2];
  if (pipe(report) != 0) return r;
  const pid_t pid = fork();
  if (pid < 0) {
    close(report[0]);
    close(report[1]);
    return r;
  }
  if (pid == 0) {
    close(report[0]);
    std::string text;
    const int code = body(&text);
    for (size_t done = 0; done < text.size();) {
      const ssize_t n = write(report[1], text.data() + done, text.size() - done);
      if (n < 0 && errno != EINTR) break;
      if (n > 0) done += static_cast<size_t>(n);
    }
    // Skips exit handlers and the flushing of stdio buffers copied from the parent. Only the low 8
    // bits of the code reach the parent: -1 arrives as 255.
    _exit(code);
  }
  close(report[1]);
  r.started = true;
  char buffer[4096];
  // Drained before waitpid, since a child whose text overfills the pipe cannot exit until someone
  // reads it.
  for (;;) {
    const ssize_t n = read(report[0], buffer, sizeof buffer);
    if (n > 0) r.out.append(buffer, static_cast<size_t>(n));
    else if (n == 0 || errno != EINTR) break;
  }
  close(report[0]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status)) r.exit_code = WEXITSTATUS(status);
  return r;
}

}  // namespace qxjtest

#endif  // !_WIN32
