// The library's dynamic symbol table holds the host interface and nothing else: the thirteen
// functions under their plain names and the constructor of the state class.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>

namespace {

// Matched letter for letter against the symbol table, so a spelling here can change only together
// with the library's export.
const std::set<std::string> kHostFunctions = {
    "SetComInfo",           "RegistCallBackFuncIntf", "QueryFinishFlag",
    "FlashLocalRegister",   "ComCommunication",       "DataCom",
    "AddListReadVar",       "AddListWriteVar",        "AddListOnceReadVar",
    "ReCreatReadVarList",   "GetRegisterData",        "SetRegisterData",
    "PLCAddressChangeIntef"};

// Complete-object and base-object constructors; compilers emit both.
const std::set<std::string> kConstructors = {"_ZN17Zerin_RK27_SeriesC1Ev",
                                             "_ZN17Zerin_RK27_SeriesC2Ev"};

// Defined dynamic symbols of the library, name to nm's type letter; versions are cut off.
std::map<std::string, std::string> ReadExportedSymbols() {
  // The posix format puts the name first and the type second, the order the parsing below relies
  // on. The quotes keep a path with spaces in one piece for the shell.
  const std::string command =
      std::string("'") + RK27_NM + "' -D --defined-only --format=posix '" + RK27_LIBRARY + "'";
  // pclose runs on each way out, but its status is not looked at: a failing nm shows only as
  // missing symbols.
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  if (!pipe) return {};
  std::map<std::string, std::string> symbols;
  char line[4096];
  while (fgets(line, sizeof line, pipe.get())) {
    std::istringstream fields(line);
    std::string name, type;
    if (!(fields >> name >> type)) continue;
    // A name such as f@@V1 is stored as f; without an @, find gives npos and substr keeps the
    // whole name.
    symbols[name.substr(0, name.find('@'))] = type;
  }
  return symbols;
}

std::string Join(const std::set<std::string>& names) {
  std::string out;
  for (const auto& name : names) out += (out.empty() ? "" : ", ") + name;
  return out;
}

class ExportedSymbols : public ::testing::Test {
 protected:
  void SetUp() override {
    // With an empty table the test for unexpected exports would pass without checking anything.
    ASSERT_FALSE(symbols.empty()) << "no symbols read from " << RK27_LIBRARY;
  }

  // Filled when the fixture is constructed, before SetUp; each test gets its own fixture and so
  // its own run of nm.
  std::map<std::string, std::string> symbols = ReadExportedSymbols();
};

TEST_F(ExportedSymbols, NothingBeyondTheHostInterfaceIsExported) {
  std::set<std::string> unexpected;
  for (const auto& [name, type] : symbols)
    if (!kHostFunctions.count(name) && !kConstructors.count(name)) unexpected.insert(name);
  EXPECT_TRUE(unexpected.empty()) << "also exported: " << Join(unexpected);
}

TEST_F(ExportedSymbols, HostFunctionsAreExportedAsPlainFunctions) {
  for (const auto& name : kHostFunctions) {
    const auto found = symbols.find(name);
    if (found != symbols.end()) {
      // T is nm's letter for a global symbol in the code section; a weak function has another
      // letter and fails here.
      EXPECT_EQ(found->second, "T") << name << " is not a global function";
      continue;
    }
    // A function built without C linkage carries its plain name inside the mangled one, as in
    // _Z7DataCom followed by parameter codes, so listing such symbols points to the cause.
    std::set<std::string> mangled;
    for (const auto& [symbol, type] : symbols)
      if (symbol.find(name) != std::string::npos) mangled.insert(symbol);
    ADD_FAILURE() << name << " is not exported"
                  << (mangled.empty() ? "" : "; found instead: " + Join(mangled));
  }
}

TEST_F(ExportedSymbols, StateClassConstructorIsExported) {
  for (const auto& name : kConstructors) {
    const auto found = symbols.find(name);
    // Must be fatal, because the next line dereferences found.
    ASSERT_NE(found, symbols.end()) << name << " is not exported";
    EXPECT_EQ(found->second, "T") << name;
  }
}

}  // namespace
