/*
 * Writes text through QSaveFile, which puts the new content in place only on commit, so a failed
 * write leaves the old file as it was.
 */
#include "rk27panel/model/text_file.h"

#include <QSaveFile>

#include "rk27panel/model/panel_text.h"

namespace rk27panel {

bool WriteTextFile(const QString& path, const QString& text, QString* error) {
  QSaveFile file(path);
  const QByteArray bytes = text.toUtf8();
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
    *error = Tr("cannot write %1: %2").arg(path, file.errorString());
    return false;
  }
  return true;
}

}  // namespace rk27panel
