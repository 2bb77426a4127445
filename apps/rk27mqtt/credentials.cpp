/*
 * Fills the login from a single source: a named file decides alone, even when it fails, and the
 * environment is consulted only when no file is named.
 */
#include "rk27mqtt/credentials.h"

#include <sys/stat.h>

#include <fstream>

namespace rk27mqtt {
namespace {

// getline drops only the '\n', so a file with CRLF line ends would otherwise leave a '\r' in the
// name and password.
void StripLineEnd(std::string* line) {
  if (!line->empty() && line->back() == '\r') line->pop_back();
}

bool ReadFile(const std::string& file, Credentials* credentials, std::string* error) {
  struct stat info {};
  if (stat(file.c_str(), &info) != 0) {
    *error = "cannot read the credentials file " + file;
    return false;
  }
  // Group access is allowed: mode 0640 passes, 0644 does not.
  if ((info.st_mode & S_IROTH) != 0) {
    *error = "the credentials file " + file + " is readable by every user; chmod o-r it";
    return false;
  }
  std::ifstream in(file);
  if (!in || !std::getline(in, credentials->username)) {
    *error = "cannot read a user name from the credentials file " + file;
    return false;
  }
  // A missing second line is no error: the password stays empty.
  std::getline(in, credentials->password);
  StripLineEnd(&credentials->username);
  StripLineEnd(&credentials->password);
  // Tested after the stripping, so that a line holding only '\r' counts as empty too.
  if (credentials->username.empty()) {
    *error = "the credentials file " + file + " has an empty first line, where the user name goes";
    return false;
  }
  return true;
}

}  // namespace

bool LoadCredentials(const std::string& file, const Environment& environment,
                     Credentials* credentials, std::string* error) {
  *credentials = Credentials();
  if (!file.empty()) return ReadFile(file, credentials, error);
  const char* username = environment(kUsernameVariable);
  const char* password = environment(kPasswordVariable);
  if (username != nullptr) credentials->username = username;
  if (password != nullptr) credentials->password = password;
  // Neither variable set is fine and means an anonymous connection.
  if (credentials->username.empty() && !credentials->password.empty()) {
    *error = std::string(kPasswordVariable) + " is set but " + kUsernameVariable + " is not";
    return false;
  }
  return true;
}

}  // namespace rk27mqtt
