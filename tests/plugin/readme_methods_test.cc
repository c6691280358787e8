// README.md's table of methods against the plugin: one row per registered declaration,
// in registration order and with its exact text, each naming a source file that exists
// and defines the function the method table registers for that declaration.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "host/host.h"
#include "plugin/method_table.h"
#include "tests/support/plugin_test.h"

namespace {

std::string ReadSource(const std::string &path) {
  std::ifstream in(std::string(QXJ_SOURCE_DIR) + "/" + path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

struct Row {
  std::string declaration, file, target;
};

// The rows of the table under "## Methods", up to the next heading.
std::vector<Row> ReadmeRows() {
  std::istringstream in(ReadSource("README.md"));
  const std::regex row(R"(^\| `([^`]+)` \| .* \| \[([^\]]+)\]\(([^)]+)\) \|$)");
  std::vector<Row> rows;
  bool in_section = false;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("## ", 0) == 0) in_section = line == "## Methods";
    std::smatch m;
    if (in_section && std::regex_match(line, m, row)) rows.push_back({m[1], m[2], m[3]});
  }
  return rows;
}

// Declaration to function name, from the method table's source.
std::map<std::string, std::string> TableFunctions() {
  const std::string table = ReadSource("plugin/method_table.cc");
  const std::regex record(R"re(\{Fn\(&(\w+)\), nullptr, "([^"]+)")re");
  std::map<std::string, std::string> functions;
  for (std::sregex_iterator it(table.begin(), table.end(), record), end; it != end; ++it) {
    functions[(*it)[2]] = (*it)[1];
  }
  return functions;
}

// A definition of the function: its name at the start of a line's signature, the
// signature ending in a body rather than a semicolon.
bool Defines(const std::string &source, const std::string &function) {
  const std::regex head("(^|\\n)[A-Za-z][^\\n;{}]*\\b" + function + "\\([^;{]*\\{");
  return std::regex_search(source, head);
}

TEST(ReadmeMethodsTest, TableListsTheRegisteredDeclarationsWithTheirFiles) {
  const std::vector<Row> rows = ReadmeRows();
  const auto plugin = qxjtest::LoadPlugin();
  ASSERT_NE(plugin, nullptr);
  const std::vector<qxjhost::Method> &methods = plugin->methods();
  ASSERT_EQ(methods.size(), static_cast<size_t>(qxj::kGlobalMethodCount));
  ASSERT_EQ(rows.size(), methods.size()) << "README.md's method table";
  const std::map<std::string, std::string> functions = TableFunctions();
  ASSERT_EQ(functions.size(), methods.size()) << "plugin/method_table.cc";
  for (size_t k = 0; k < rows.size(); ++k) {
    const Row &r = rows[k];
    SCOPED_TRACE(r.declaration);
    EXPECT_EQ(r.declaration, methods[k].declaration) << "row " << k + 1;
    EXPECT_EQ(r.file, r.target);
    const std::string source = ReadSource(r.target);
    ASSERT_FALSE(source.empty()) << r.target << " is missing or empty";
    const auto function = functions.find(r.declaration);
    ASSERT_NE(function, functions.end());
    EXPECT_TRUE(Defines(source, function->second))
        << r.target << " does not define " << function->second;
  }
}

}  // namespace
