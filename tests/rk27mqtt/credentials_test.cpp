// Where the broker's credentials come from, and what is refused.
#include "rk27mqtt/credentials.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QTemporaryDir>
#include <fstream>
#include <map>

#include "rk27mqtt/broker_address.h"

namespace rk27mqtt {
namespace {

// The returned callable owns the map, so a pointer it hands out stays good only as long as that
// callable does. A name not in the table gives nullptr, as getenv does for an unset variable, so
// no test depends on the real environment.
Environment Table(std::map<std::string, std::string> variables) {
  return [variables = std::move(variables)](const char* name) -> const char* {
    const auto found = variables.find(name);
    return found == variables.end() ? nullptr : found->second.c_str();
  };
}

// Each call in the same `dir` overwrites the same file. The stream is a temporary, closed at the
// end of its statement, so the text is on file before chmod, which sets the exact mode whatever
// the umask.
std::string WriteFile(const QTemporaryDir& dir, const std::string& text, mode_t mode) {
  const std::string path = dir.filePath("credentials").toStdString();
  std::ofstream(path) << text;
  chmod(path.c_str(), mode);
  return path;
}

TEST(Credentials, FromAFileBeforeTheEnvironment) {
  QTemporaryDir dir;
  // One CRLF and one LF ending: neither may end up in the name or the password.
  const std::string file = WriteFile(dir, "bridge\r\ns3cret\n", 0600);
  Credentials c;
  std::string error;
  // The variable holds a different name, so a load that preferred the environment would give
  // "other" and fail below.
  ASSERT_TRUE(LoadCredentials(file, Table({{kUsernameVariable, "other"}}), &c, &error)) << error;
  EXPECT_EQ(c.username, "bridge");
  EXPECT_EQ(c.password, "s3cret");

  ASSERT_TRUE(
      LoadCredentials("", Table({{kUsernameVariable, "u"}, {kPasswordVariable, "p"}}), &c, &error));
  EXPECT_EQ(c.username, "u");
  EXPECT_EQ(c.password, "p");
  // `c` still holds "u" from the load before: with no file and no variables the load succeeds and
  // must leave the name empty.
  ASSERT_TRUE(LoadCredentials("", Table({}), &c, &error));
  EXPECT_TRUE(c.username.empty());
}

TEST(Credentials, RefusedWithAMessageThatCarriesNoSecret) {
  QTemporaryDir dir;
  const struct {
    std::string text;
    mode_t mode;
    const char* message;
  } files[] = {{"bridge\ns3cret\n", 0644, "readable by every user"},
               {"\ns3cret\n", 0600, "empty first line"},
               {"", 0600, "cannot read a user name"}};
  // Fresh `c` and `error` for each row, so a message left by one row cannot satisfy the next.
  for (const auto& f : files) {
    Credentials c;
    std::string error;
    EXPECT_FALSE(LoadCredentials(WriteFile(dir, f.text, f.mode), Table({}), &c, &error));
    EXPECT_NE(error.find(f.message), std::string::npos) << error;
    EXPECT_EQ(error.find("s3cret"), std::string::npos) << error;
  }
  Credentials c;
  std::string error;
  // A file that was named but does not exist is an error, not a login without credentials.
  EXPECT_FALSE(LoadCredentials(dir.filePath("missing").toStdString(), Table({}), &c, &error));
  // A password without a user name is refused too, and the message must not quote it.
  EXPECT_FALSE(LoadCredentials("", Table({{kPasswordVariable, "s3cret"}}), &c, &error));
  EXPECT_EQ(error.find("s3cret"), std::string::npos) << error;
}

TEST(BrokerUrl, TakesHostAndPortOnly) {
  // Rows with `ok` false leave the other columns unused. Ports 0 and 65536 sit just outside the
  // valid 1 to 65535.
  const struct {
    const char* url;
    bool ok;
    const char* host;
    int port;
    bool tls;
  } cases[] = {{"mqtt://127.0.0.1:1884", true, "127.0.0.1", 1884, false},
               {"mqtt://broker.plant", true, "broker.plant", kPlainPort, false},
               {"mqtts://broker.plant", true, "broker.plant", kTlsPort, true},
               {"mqtt://user:pw@broker", false, "", 0, false},
               {"http://broker", false, "", 0, false},
               {"mqtt://broker/topic", false, "", 0, false},
               {"broker:1883", false, "", 0, false},
               {"mqtt://:1883", false, "", 0, false},
               {"mqtt://broker:0", false, "", 0, false},
               {"mqtt://broker:65536", false, "", 0, false}};
  for (const auto& c : cases) {
    BrokerAddress address;
    std::string error;
    ASSERT_EQ(ParseBrokerUrl(c.url, &address, &error), c.ok) << c.url << ": " << error;
    if (!c.ok) {
      // This bites on the user:pw row, the only URL with "pw" in it: the refusal must not repeat
      // the password.
      EXPECT_EQ(error.find("pw"), std::string::npos) << error;
      continue;
    }
    EXPECT_EQ(address.host, c.host);
    EXPECT_EQ(address.port, c.port);
    EXPECT_EQ(address.tls, c.tls);
  }
}

}  // namespace
}  // namespace rk27mqtt
