#pragma once

// Marks the symbols a host may use; everything else in the library is hidden.
#if defined(_WIN32)
#if defined(TALVEN_BUILDING_LIBRARY)
#define TALVEN_EXPORT __declspec(dllexport)
#else
#define TALVEN_EXPORT __declspec(dllimport)
#endif
#else
#define TALVEN_EXPORT __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
#define TALVEN_EXTERN_C extern "C"
#else
#define TALVEN_EXTERN_C
#endif
