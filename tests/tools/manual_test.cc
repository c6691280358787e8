// The method manual, docs/METHODS.md, against the real qxj: a section for every
// registered declaration in registration order, `qxj help` printing exactly those
// sections, and every example command giving exactly the output shown.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "plugin/method_table.h"
#include "tests/support/run_process.h"

namespace {

struct Example {
  std::string command;
  std::string expected;  // standard output and standard error together
};

struct Section {
  std::string declaration;
  std::string text;  // heading to the last non-blank line, newline-terminated
  std::vector<std::vector<Example>> blocks;  // each block shares one working folder
};

std::vector<std::string> Lines(const std::string &text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::vector<Section> ReadManual() {
  std::ifstream in(std::string(QXJ_SOURCE_DIR) + "/docs/METHODS.md", std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  std::vector<Section> sections;
  bool in_block = false;
  for (const std::string &line : Lines(s.str())) {
    if (line.rfind("## `", 0) == 0 && line.size() > 5 && line.back() == '`') {
      sections.push_back({line.substr(4, line.size() - 5), "", {}});
    }
    if (sections.empty()) continue;
    Section &section = sections.back();
    section.text += line + "\n";
    if (line.rfind("```console", 0) == 0) {
      in_block = true;
      section.blocks.emplace_back();
    } else if (in_block && line.rfind("```", 0) == 0) {
      in_block = false;
    } else if (in_block && line.rfind("$ ", 0) == 0) {
      section.blocks.back().push_back({line.substr(2), ""});
    } else if (in_block && !section.blocks.back().empty()) {
      section.blocks.back().back().expected += line + "\n";
    }
  }
  for (Section &section : sections)
    while (section.text.size() >= 2 && section.text.substr(section.text.size() - 2) == "\n\n")
      section.text.pop_back();
  return sections;
}

std::string NameOf(const std::string &declaration) {
  return declaration.substr(0, declaration.find('('));
}

qxjtest::ProcessResult Qxj(const std::vector<std::string> &args) {
  std::vector<std::string> argv = qxjtest::TargetCommand(QXJ_QXJ_PATH);
  argv.insert(argv.end(), args.begin(), args.end());
  return qxjtest::RunProcess(argv);
}

TEST(ManualTest, OneSectionPerRegisteredDeclarationInOrder) {
  const std::vector<Section> sections = ReadManual();
  const qxjtest::ProcessResult list = Qxj({"list"});
  ASSERT_EQ(list.exit_code, 0) << list.err;
  const std::vector<std::string> declarations = Lines(list.out);
  ASSERT_EQ(declarations.size(), static_cast<size_t>(qxj::kGlobalMethodCount));
  ASSERT_EQ(sections.size(), declarations.size());
  for (size_t k = 0; k < sections.size(); ++k) {
    EXPECT_EQ(sections[k].declaration, declarations[k]) << "section " << k + 1;
    EXPECT_FALSE(sections[k].blocks.empty()) << sections[k].declaration << " has no example";
  }
  // list --purpose gives each section's first paragraph.
  const qxjtest::ProcessResult purposes = Qxj({"list", "--purpose"});
  const std::vector<std::string> lines = Lines(purposes.out);
  ASSERT_EQ(lines.size(), 2 * declarations.size());
  for (size_t k = 0; k < declarations.size(); ++k) {
    const std::vector<std::string> text = Lines(sections[k].text);
    ASSERT_GE(text.size(), 3u);
    EXPECT_EQ(lines[2 * k + 1], "    " + text[2]) << declarations[k];
  }
}

TEST(ManualTest, HelpPrintsTheManualsSections) {
  const std::vector<Section> sections = ReadManual();
  std::vector<std::string> names;
  for (const Section &s : sections)
    if (names.empty() || names.back() != NameOf(s.declaration)) names.push_back(NameOf(s.declaration));
  for (const std::string &name : names) {
    std::string expected;
    for (const Section &s : sections) {
      if (NameOf(s.declaration) != name) continue;
      if (!expected.empty()) expected += "\n";
      expected += s.text;
    }
    const qxjtest::ProcessResult r = Qxj({"help", name});
    EXPECT_EQ(r.exit_code, 0) << name << ": " << r.err;
    EXPECT_EQ(r.out, expected) << name;
  }
}

#if !defined(_WIN32)
// Each example runs in bash, in a fresh folder per block, with the built qxj first on
// PATH; a pipeline fails if any of its commands does. The examples are POSIX shell
// command lines, so a Windows build has no shell to run them in.
TEST(ManualTest, ExamplesGiveTheOutputShown) {
#ifdef QXJ_EMULATED_BIN_DIR
  // A cross build's qxj, started by the shell through the emulator.
  const std::string bin = QXJ_EMULATED_BIN_DIR;
#else
  const std::string qxj = QXJ_QXJ_PATH;
  const std::string bin = qxj.substr(0, qxj.rfind('/'));
#endif
  const char *path = getenv("PATH");
  for (const Section &section : ReadManual()) {
    for (const std::vector<Example> &block : section.blocks) {
      char folder[] = "/tmp/qxj-manual-XXXXXX";
      ASSERT_NE(mkdtemp(folder), nullptr);
      for (const Example &e : block) {
        qxjtest::ProcessOptions options;
        options.directory = folder;
        options.env = {{"PATH", bin + ":" + (path ? path : "/usr/bin:/bin")},
                       {"LC_ALL", "C"},
                       {"QXJ_PLUGIN", ""}};
        const qxjtest::ProcessResult r = qxjtest::RunProcess(
            {"/bin/bash", "-c", "set -o pipefail; exec 2>&1; " + e.command}, options);
        ASSERT_TRUE(r.started);
        const int expected_status = e.expected.find("exception: ") == 0 ? 1
                                    : e.expected.find("qxj: ") == 0      ? 2
                                                                          : 0;
        EXPECT_EQ(r.exit_code, expected_status) << e.command << "\n" << r.out;
        EXPECT_EQ(r.out, e.expected) << section.declaration << "\n$ " << e.command;
      }
      qxjtest::RunProcess({"/bin/rm", "-rf", folder});
    }
  }
}
#endif  // !_WIN32

}  // namespace
