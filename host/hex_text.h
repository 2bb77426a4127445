// Bytes as the hosts' traces and logs show them: "01 03 43 9C 00 01".
#ifndef RK27HOST_HEX_TEXT_H
#define RK27HOST_HEX_TEXT_H

#include <QByteArray>
#include <string>

namespace rk27host {

inline std::string HexText(const QByteArray& bytes) {
  return bytes.toHex(' ').toUpper().toStdString();
}

}  // namespace rk27host

#endif
