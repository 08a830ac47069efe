// The module handle type the host code names. On Windows the real one; natively a
// stand-in pointer (there is no library module outside Windows).
#pragma once

#ifdef _WIN32
#include <windows.h>
#else
typedef void* HMODULE;
typedef void* HINSTANCE;
#endif
