// The program file's load configuration, which the linker points the image's
// data directory at when it finds this symbol (`_load_config_used`, as the C
// library of the other toolchain names it; MinGW's defines none). The
// program asks one thing of it: DependentLoadFlags, the search flags the
// system uses for the libraries the image imports, and for those the
// system's libraries load for it. Only the system folder: a library of a
// system name put into the program's folder (a download folder, say) is
// never loaded in its place. What the program loads itself, it loads after
// SetDefaultDllDirectories (main.cpp), with the same flags.
//
// The structure's Size says which of its fields the system reads; the
// oldest one that holds DependentLoadFlags (named Reserved1 in MinGW's
// headers, right after CSDVersion) is enough, and the system reads the
// rest as zero: no lock-prefix table, no safe exception handler table, the
// heap's defaults. 72 bytes for 32-bit images, 112 for 64-bit ones.
#include "program/system/windows_api.h"

#ifdef _WIN64
using LoadConfig = IMAGE_LOAD_CONFIG_DIRECTORY64;
#else
using LoadConfig = IMAGE_LOAD_CONFIG_DIRECTORY32;
#endif

extern "C" {
extern const LoadConfig _load_config_used;
[[gnu::used]] const LoadConfig _load_config_used = {
    .Size = sizeof(LoadConfig),
    .Reserved1 = LOAD_LIBRARY_SEARCH_SYSTEM32,
};
}
