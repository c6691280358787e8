// The command-line host, run as a separate process: listing, every argument form,
// result printing, exceptions, --check, and the usage errors with their exit status.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

extern char **environ;

namespace {

struct QxjRun {
  int status = -1;  // exit status, or -1 when the process did not exit normally
  std::string out, err;
};

// Runs qxj with `args`, feeding `input` on standard input.
QxjRun Qxj(const std::vector<std::string> &args, const std::string &input = "") {
  QxjRun r;
  int in[2], out[2], err[2];
  if (pipe(in) != 0 || pipe(out) != 0 || pipe(err) != 0) {
    ADD_FAILURE() << "pipe";
    return r;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err[1], 2);
  for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]})
    posix_spawn_file_actions_addclose(&actions, fd);
  std::vector<std::string> argv_strings = {QXJ_QXJ_PATH};
  argv_strings.insert(argv_strings.end(), args.begin(), args.end());
  std::vector<char *> argv;
  for (std::string &s : argv_strings) argv.push_back(s.data());
  argv.push_back(nullptr);
  pid_t pid;
  const int spawned = posix_spawn(&pid, QXJ_QXJ_PATH, &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(in[0]);
  close(out[1]);
  close(err[1]);
  if (spawned != 0) {
    ADD_FAILURE() << "cannot run " << QXJ_QXJ_PATH;
    close(in[1]);
    close(out[0]);
    close(err[0]);
    return r;
  }
  // Feed and drain at once, so that neither side can block the other.
  size_t fed = 0;
  if (input.empty()) {
    close(in[1]);
    in[1] = -1;
  } else {
    fcntl(in[1], F_SETFL, O_NONBLOCK);
  }
  bool out_open = true, err_open = true;
  while (out_open || err_open) {
    pollfd fds[3] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}, {in[1], POLLOUT, 0}};
    if (!out_open) fds[0].fd = -1;
    if (!err_open) fds[1].fd = -1;
    if (poll(fds, 3, 30000) <= 0) break;
    char buffer[4096];
    for (int k = 0; k < 2; ++k) {
      if (fds[k].revents == 0) continue;
      const ssize_t n = read(fds[k].fd, buffer, sizeof buffer);
      if (n > 0) {
        (k == 0 ? r.out : r.err).append(buffer, static_cast<size_t>(n));
      } else {
        (k == 0 ? out_open : err_open) = false;
      }
    }
    if (in[1] >= 0 && fds[2].revents != 0) {
      const ssize_t n = write(in[1], input.data() + fed, input.size() - fed);
      if (n > 0) fed += static_cast<size_t>(n);
      if (n < 0 || fed == input.size()) {
        close(in[1]);
        in[1] = -1;
      }
    }
  }
  if (in[1] >= 0) close(in[1]);
  close(out[0]);
  close(err[0]);
  int wstatus = 0;
  waitpid(pid, &wstatus, 0);
  if (WIFEXITED(wstatus)) r.status = WEXITSTATUS(wstatus);
  return r;
}

std::string TempFile(const std::string &bytes) {
  char path[] = "/tmp/qxj-test-XXXXXX";
  const int fd = mkstemp(path);
  EXPECT_GE(fd, 0);
  EXPECT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  close(fd);
  return path;
}

TEST(QxjTest, ListsDeclarationsInRegistrationOrder) {
  const QxjRun r = Qxj({"list"});
  EXPECT_EQ(r.status, 0) << r.err;
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t nl; (nl = r.out.find('\n', start)) != std::string::npos; start = nl + 1)
    lines.push_back(r.out.substr(start, nl - start));
  ASSERT_EQ(lines.size(), 47u);
  EXPECT_EQ(lines.front(), "_yDecodeMemoryQXJ(data as memoryblock) as memoryblock");
  EXPECT_EQ(lines[41],
            "ConcatBinaryStringsQXJ(a as string, b as string, c as string, d as string, "
            "e as string, f as string) as string");
  EXPECT_EQ(lines[45], "ConcatBinaryStringsQXJ(a as string, b as string) as string");
}

// Each form of a string argument, through a method that returns the bytes as stored.
TEST(QxjTest, StringArgumentForms) {
  const std::string file = TempFile(std::string("\x00\xFF", 2));
  struct Case {
    std::vector<std::string> args;
    std::string input;
    std::string hex;
  };
  const Case cases[] = {
      {{"ab", "cd"}, "", "61626364"},
      {{"\xC3\xA9", "@text:@x"}, "", "C3A94078"},
      {{"@hex:4142", "@hex:"}, "", "4142"},
      {{"@latin1,text:\xC3\xA9", "@utf16,text:\xC3\xA9"}, "", "E9E900"},
      {{"@utf32,text:A", "@ascii,text:\xC3\xA9"}, "", "410000003F"},
      {{"@macroman,text:\xC3\xA9", "@cp1252,text:\xE2\x82\xAC"}, "", "8E80"},
      {{"@0x0201,hex:E9", "@raw,text:\xC3\xA9"}, "", "E9C3A9"},
      {{"@file:" + file, "@utf8,hex:41"}, "", "00FF41"},
      {{"@stdin", "@nil"}, "xyz", "78797A"},
      {{"@latin1,stdin", "@latin1,file:" + file}, "q", "7100FF"},
  };
  for (const Case &c : cases) {
    std::vector<std::string> args = {"--hex", "call", "ConcatBinaryStringsQXJ"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const QxjRun r = Qxj(args, c.input);
    EXPECT_EQ(r.status, 0) << c.hex << ": " << r.err;
    EXPECT_EQ(r.out, c.hex + "\n");
  }
  unlink(file.c_str());
}

// Labels reach the plugin, and results print by theirs.
TEST(QxjTest, ResultsPrintByTheirLabel) {
  struct Case {
    std::vector<std::string> args;
    std::string out;
  };
  const Case cases[] = {
      {{"call", "ConcatBinaryStringsQXJ", "ab", "cd"}, "abcd\n"},
      {{"--label", "call", "UnicodeStringQXJ", "\xC3\xA9"}, "encoding: 0x0100 utf16\n\xC3\xA9\n"},
      {{"--hex", "call", "UnicodeStringQXJ", "\xC3\xA9"}, "E900\n"},
      {{"call", "--label", "NativeStringQXJ", "@latin1,hex:E9"},
       "encoding: 0x08000100 utf8\n\xC3\xA9\n"},
      {{"--label", "call", "ConcatBinaryStringsQXJ", "\xC3\xA9", "!"},
       "encoding: 0xFFFF raw\n\xC3\xA9!\n"},
      {{"call", "NativeStringQXJ", "@nil"}, "(nil)\n"},
      {{"--label", "call", "NativeStringQXJ", "@nil"}, "encoding: none\n(nil)\n"},
      {{"call", "StrCompBytesQXJ", "abc", "abd"}, "-1\n"},
      {{"call", "DetectUnicodeMarkersQXJ", "@hex:EFBBBF41"}, "1\n"},
      {{"call", "IsASCIIStringQXJ", "abc"}, "true\n"},
      {{"call", "IsASCIIStringQXJ", "\xC3\xA9"}, "false\n"},
      {{"call", "JaroWinklerDistanceQXJ", "", "abc"}, "1\n"},
      {{"call", "_yDecodeMemoryQXJ", "@hex:728F969699"}, "Hello\n"},
      {{"--hex", "call", "_yDecodeMemoryQXJ", "@hex:3D6A2B"}, "0001\n"},
      // A parameter with a default value may be left out.
      {{"call", "ReplaceNonPrintableCharactersQXJ", "@hex:410142"}, "A.B\n"},
  };
  for (const Case &c : cases) {
    const QxjRun r = Qxj(c.args);
    EXPECT_EQ(r.status, 0) << c.args[c.args.size() - 2] << ": " << r.err;
    EXPECT_EQ(r.out, c.out) << c.args[c.args.size() - 2];
  }
}

TEST(QxjTest, HostControls) {
  // The same call on every kind of host.
  for (const std::vector<std::string> &options :
       std::vector<std::vector<std::string>>{{"--host-version", "2012.5"},
                                             {"--no-host-version"},
                                             {"--not-in-runtime", "--tail", "DEADBEEF"},
                                             {"--hide", "PluginGetStringData", "--check"}}) {
    std::vector<std::string> args = options;
    args.insert(args.end(), {"call", "ConcatBinaryStringsQXJ", "ab", "cd"});
    const QxjRun r = Qxj(args);
    EXPECT_EQ(r.status, 0) << options[0] << ": " << r.err;
    EXPECT_EQ(r.out, "abcd\n") << options[0];
  }
  const QxjRun failed = Qxj({"--fail", "REALBuildString", "call", "ConcatBinaryStringsQXJ", "a", "b"});
  EXPECT_EQ(failed.status, 0);
  EXPECT_EQ(failed.out, "(nil)\n");
  const QxjRun env = [] {
    setenv("QXJ_PLUGIN", "/nonexistent/plugin.so", 1);
    QxjRun r = Qxj({"list"});
    unsetenv("QXJ_PLUGIN");
    return r;
  }();
  EXPECT_EQ(env.status, 2);
  EXPECT_NE(env.err.find("/nonexistent/plugin.so"), std::string::npos) << env.err;
}

TEST(QxjTest, ExceptionGoesToStandardError) {
  const QxjRun r = Qxj({"--fail", "newMemoryBlock", "call", "_yDecodeMemoryQXJ", "@hex:728F969699"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "exception: OutOfMemoryException: Failed to allocate a memoryblock with 5 bytes "
                   "in size.\n");
  EXPECT_EQ(r.out, "");
}

// A host without "REALUnlockString" leaves the plugin unable to drop the reference
// an older host's byte view takes: --check must see it.
TEST(QxjTest, CheckReportsImbalance) {
  const QxjRun clean = Qxj({"--check", "--host-version", "2012.5", "call",
                         "ConcatBinaryStringsQXJ", "ab", "cd"});
  EXPECT_EQ(clean.status, 0) << clean.err;
  EXPECT_EQ(clean.err, "");
  const QxjRun leak = Qxj({"--check", "--host-version", "2012.5", "--hide", "REALUnlockString",
                        "call", "ConcatBinaryStringsQXJ", "ab", "cd"});
  EXPECT_EQ(leak.status, 3);
  EXPECT_NE(leak.err.find("imbalance"), std::string::npos) << leak.err;
}

TEST(QxjTest, UsageErrorsExitTwo) {
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"frobnicate"},
      {"--bogus", "list"},
      {"list", "extra"},
      {"call"},
      {"call", "NoSuchMethodQXJ", "x"},
      {"call", "ConcatBinaryStringsQXJ", "a"},
      {"call", "ConcatBinaryStringsQXJ", "a", "b", "c", "d", "e", "f", "g"},
      {"call", "RandomBytesStringQXJ", "ten"},
      {"call", "RandomBytesStringQXJ", "2147483648"},
      {"call", "RandomBytesStringQXJ", "5", "maybe"},
      {"call", "ScientificStrQXJ", "1.5x", "2"},
      {"call", "NativeStringQXJ", "@file:/nonexistent/input"},
      {"call", "NativeStringQXJ", "@hex:ABC"},
      {"call", "NativeStringQXJ", "@bogus:1"},
      {"call", "NativeStringQXJ", "@klingon,text:a"},
      {"--fail", "REALLockString", "list"},
      {"--tail", "1234", "list"},
      {"--host-version"},
  };
  for (const std::vector<std::string> &args : cases) {
    const QxjRun r = Qxj(args);
    std::string joined;
    for (const std::string &a : args) joined += a + " ";
    EXPECT_EQ(r.status, 2) << joined;
    EXPECT_EQ(r.out, "") << joined;
    // One line, naming the problem.
    EXPECT_FALSE(r.err.empty()) << joined;
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << joined << r.err;
  }
}

TEST(QxjTest, HelpDocumentsTheSyntax) {
  const QxjRun r = Qxj({"--help"});
  EXPECT_EQ(r.status, 0);
  for (const char *word : {"@nil", "@text:", "@hex:", "@file:", "@stdin", "(nil)", "--label",
                           "--hex", "--check", "--host-version", "--no-host-version", "--hide",
                           "--fail", "--not-in-runtime", "--tail", "--plugin", "QXJ_PLUGIN"})
    EXPECT_NE(r.out.find(word), std::string::npos) << word;
}

}  // namespace
