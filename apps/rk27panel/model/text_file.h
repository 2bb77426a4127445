// Writes the panel's exports (traffic, trend samples) in one place, with one wording of errors.
#ifndef RK27PANEL_MODEL_TEXT_FILE_H
#define RK27PANEL_MODEL_TEXT_FILE_H

#include <QString>

namespace rk27panel {

// Replaces the file's content with `text` (UTF-8); false with a message naming the file.
bool WriteTextFile(const QString& path, const QString& text, QString* error);

}  // namespace rk27panel

#endif
