// The broker's user name and password. They come from a file or from the environment, never
// from the command line, and nothing here writes them anywhere.
#ifndef RK27MQTT_CREDENTIALS_H
#define RK27MQTT_CREDENTIALS_H

#include <functional>
#include <string>

namespace rk27mqtt {

struct Credentials {
  std::string username;  // empty: connect anonymously
  std::string password;  // empty: a user name alone
};

constexpr const char* kUsernameVariable = "RK27MQTT_USERNAME";
constexpr const char* kPasswordVariable = "RK27MQTT_PASSWORD";

// Looks a variable up; nullptr when unset. std::getenv in the program, a table in tests.
using Environment = std::function<const char*(const char* name)>;

// From `file` when given: the user name on the first line, the password on the second. The file
// must not be readable by others, as a password file should not. Without a file, from
// RK27MQTT_USERNAME and RK27MQTT_PASSWORD. A password without a user name is refused.
bool LoadCredentials(const std::string& file, const Environment& environment,
                     Credentials* credentials, std::string* error);

}  // namespace rk27mqtt

#endif
