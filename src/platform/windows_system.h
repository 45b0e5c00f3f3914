// The Windows API, as the platform layer's Windows files take it: without
// the min and max macros, which would clash with the standard library's,
// and without the rarely used parts of windows.h.
#pragma once

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
