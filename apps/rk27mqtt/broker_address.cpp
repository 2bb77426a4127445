/*
 * Takes a broker URL apart and refuses it at the first check it fails; the address is written only
 * after the last one, so a failure leaves it untouched.
 */
#include "rk27mqtt/broker_address.h"

#include <QUrl>

namespace rk27mqtt {

bool ParseBrokerUrl(const std::string& url, BrokerAddress* address, std::string* error) {
  const QUrl parsed(QString::fromStdString(url), QUrl::StrictMode);
  const QString scheme = parsed.scheme();
  if (!parsed.isValid() || (scheme != "mqtt" && scheme != "mqtts") || parsed.host().isEmpty()) {
    *error = "broker '" + url + "' is not mqtt://HOST[:PORT] or mqtts://HOST[:PORT]";
    return false;
  }
  // Unlike the other messages, this one leaves out the URL, which would repeat the password.
  if (!parsed.userInfo().isEmpty()) {
    *error =
        "the broker URL must not carry a user name or password; use --credentials or the "
        "environment";
    return false;
  }
  if (!parsed.path().isEmpty() || parsed.hasQuery() || parsed.hasFragment()) {
    *error = "broker '" + url + "' has a path, query or fragment; only HOST[:PORT] is meant";
    return false;
  }
  // QUrl takes 0, which no broker listens on; the port would be left to chance.
  if (parsed.port() == 0) {
    *error = "broker '" + url + "' has port 0; give a port of 1 to 65535, or none for the default";
    return false;
  }
  address->tls = scheme == "mqtts";
  address->host = parsed.host().toStdString();
  address->port = parsed.port(address->tls ? kTlsPort : kPlainPort);
  return true;
}

}  // namespace rk27mqtt
