// The lower tier reaching up: the layering check must refuse this.
#include "host/upper.h"
