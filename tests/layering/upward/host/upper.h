// The upper tier using the lower one, as the table allows.
#include "wire/lower.h"
