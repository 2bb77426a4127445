// A host tag's values as the panel shows and takes them: unscaled tags in their type's own
// notation (hex, bits), scaled ones as plain numbers to the scale's resolution, single bits as
// ON and OFF where a write is confirmed.
#ifndef RK27PANEL_LINK_TAG_TEXT_H
#define RK27PANEL_LINK_TAG_TEXT_H

#include <QString>
#include <QStringList>
#include <vector>

#include "host/tag_file.h"

namespace rk27panel {

// A single bit without scale: written and confirmed as ON or OFF.
bool IsBitTag(const rk27host::Tag& tag);

// The width in bits of the raw integer an unscaled integer tag holds (16 or 32), which the panel
// may show in hex or binary; 0 for bits, floats and scaled tags.
int IntegerBits(const rk27host::Tag& tag);
// Whether that integer's type holds negative values.
bool IntegerSigned(const rk27host::Tag& tag);

// The values of a reading, joined by ", ".
QString ValuesText(const rk27host::Tag& tag, const std::vector<double>& raw);

// A single bit's own texts for 0 and 1, as the tag file gives them (none: OFF and ON).
QStringList BitTexts(const rk27host::Tag& tag);

// One engineering value, as a write's confirmation shows it (a bit's state by its name).
QString WrittenText(const rk27host::Tag& tag, double engineering);

// The engineering values the tag takes: "-327.68 to 327.67", "OFF or ON".
QString EngineeringRange(const rk27host::Tag& tag);

// A value typed in engineering units: the type's own notation for an unscaled tag (0x hex, 0b
// binary, and ON or OFF for a bit), a plain number for a scaled one. False with the reason.
bool ParseTyped(const rk27host::Tag& tag, const QString& text, double* engineering,
                QString* reason);

}  // namespace rk27panel

#endif
