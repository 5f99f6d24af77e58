// The library's count of live objects and factory locks; DllCanUnloadNow reads it.
#pragma once

#include "host/com/ComObject.h"

struct KoltModule : host::com::ModuleCount<KoltModule> {};
