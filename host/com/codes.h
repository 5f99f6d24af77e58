// The component runtime's fixed codes in one place: variant types (VT_*), status codes
// (S_*, E_*, DISP_E_*, REGDB_E_*, PV_E_SYSTEM) and the collection's key-present code. They
// are declared with the binary forms they belong to.
#pragma once

#include "host/com/Collection.h"
#include "host/com/ComBase.h"
