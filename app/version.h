/* The program's version and its resource ids; plain macros so that the
   resource script can include this file as well. */
#pragma once

#define TAVIREL_VERSION_MAJOR 1
#define TAVIREL_VERSION_MINOR 26
#define TAVIREL_VERSION_REVISION 0

#define TAVIREL_ICON_LOCK 101
#define TAVIREL_ICON_PANEL 102
#define TAVIREL_PICTURE_BACKGROUND 201
