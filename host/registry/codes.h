// The settings store's fixed codes: roots (HKEY_*), value types (REG_SZ 1, REG_BINARY 3,
// REG_DWORD 4, REG_MULTI_SZ 7), status codes (ERROR_SUCCESS 0, ERROR_FILE_NOT_FOUND 2,
// ERROR_MORE_DATA 234, ...) and access rights, declared with the calls that use them.
#pragma once

#include "host/registry/Registry.h"
