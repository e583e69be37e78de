// The password file "Zazived.ini" beside the program: the password in clear
// text in the ANSI code page, then CR LF. One writer (the password change)
// and two readers (the panel's display and the lock window's load).
#pragma once

#include <optional>

#include "forms/host.h"
#include "forms/text.h"

namespace tavirel {

// The program directory followed directly by "\Zazived.ini".
Text PasswordFilePath(Host& host);

// Every line of `content`, each followed by CR LF. A CR or a CR LF ends a
// line; a LF on its own is an ordinary character; a last line without a line
// end counts all the same.
Text JoinLines(TextView content);

// The first field of `content`: leading blanks and tabs skipped; a field that
// opens with a double quotation mark runs to the next one or to the end of
// the line; any other field runs to the first comma or the end of the line
// (CR, LF or CR LF), trailing blanks included. Only the first line counts.
Text FirstField(TextView content);

// The panel's display: every line of the file. Empty when the file is
// missing, unreadable or larger than 64 KiB; a NUL character ends the text.
Text ReadPasswordLines(Host& host);

// The lock window's read: the first field of the file. Empty when the file
// is missing, unreadable, empty or larger than 64 KiB.
Text ReadPasswordField(Host& host);

// Why `password` cannot be stored so that the lock window reads it back
// exactly (the empty one included, whatever the caller checked before);
// nothing when it can.
std::optional<Text> PasswordRefusal(Host& host, TextView password);

// Replaces the file with `password` and CR LF in one step. Refused passwords
// and failed writes leave the file as it was.
Outcome WritePassword(Host& host, TextView password);

}  // namespace tavirel
