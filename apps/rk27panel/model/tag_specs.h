// The panel's working list of tags as tag files hold them: read from a file, and written back
// (with the tags added or removed since) in the same form.
#ifndef RK27PANEL_MODEL_TAG_SPECS_H
#define RK27PANEL_MODEL_TAG_SPECS_H

#include <QString>
#include <vector>

#include "host/variable_ref.h"
#include "rk27panel/model/session_port.h"

namespace rk27panel {

// The tags of a tag file; false with a message naming the file, the tag and the field.
bool ReadTagSpecs(const QString& path, std::vector<TagSpec>* tags, QString* error);

// The tags as a tag file that ReadTagSpecs reads back to the same list.
QByteArray TagFileJson(const std::vector<TagSpec>& tags);
// Whether a tag at `ref` can be written: a single value outside the X inputs. A tag over several
// values stays read only, as a write is one value, queued, confirmed and reported as one; to write
// one of them, add a tag for that value alone.
bool TakesWrites(const rk27host::VariableRef& ref);
// The same for an address as typed ("2/D100:4@s16"); true for one that does not parse, which is
// refused with its own message when the tag is added.
bool AddressTakesWrites(const QString& address);

bool WriteTagSpecs(const QString& path, const std::vector<TagSpec>& tags, QString* error);

}  // namespace rk27panel

#endif
