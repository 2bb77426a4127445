// The panel's working list of tags as tag files hold them: read from a file, and written back
// (with the tags added or removed since) in the same form.
#ifndef RK27PANEL_MODEL_TAG_SPECS_H
#define RK27PANEL_MODEL_TAG_SPECS_H

#include <QString>
#include <vector>

#include "rk27panel/model/session_port.h"

namespace rk27panel {

// The tags of a tag file; false with a message naming the file, the tag and the field.
bool ReadTagSpecs(const QString& path, std::vector<TagSpec>* tags, QString* error);

// The tags as a tag file that ReadTagSpecs reads back to the same list.
QByteArray TagFileJson(const std::vector<TagSpec>& tags);
bool WriteTagSpecs(const QString& path, const std::vector<TagSpec>& tags, QString* error);

}  // namespace rk27panel

#endif
