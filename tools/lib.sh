# What the scripts of tools/ share, sourced by them (not run):
#   - the answer to -h and --help;
#   - failures that say what failed and where to look, never an exit status alone;
#   - which Windows architectures this machine's Wine can run;
#   - the Windows builds, one folder per architecture.
# Each script sets `me` (its name, for messages) and `root` before sourcing.

# --- Failures ---

# A command that fails under `set -e` ends the script with a line that names
# the command, its status and the line, rather than with the status alone.
trap '_status=$?; echo "$me: failed (status $_status) at line $LINENO: $BASH_COMMAND" >&2; exit $_status' ERR
set -o errtrace

# logged LOG WHAT COMMAND...: runs COMMAND with its output in LOG. When it
# fails, says WHAT failed, shows the log's last lines and where the rest is.
logged() {
  local log=$1 what=$2 status=0
  shift 2
  mkdir -p "$(dirname "$log")"
  "$@" >"$log" 2>&1 || status=$?
  if ((status != 0)); then
    echo "$me: $what failed (status $status); the last lines of $log:" >&2
    tail -n 25 "$log" | sed 's/^/    /' >&2
    return "$status"
  fi
}

# --- Usage ---

# answer_help "$@": asked with -h or --help, the script prints its usage (its
# opening comment) and does nothing else.
answer_help() {
  case ${1:-} in
    -h | --help)
      script_usage
      exit 0
      ;;
  esac
}
# The running script's opening comment, without its comment marks.
script_usage() { sed -n '2,/^[^#]/p' "$0" | sed -e '$d' -e 's/^# \{0,1\}//'; }

# --- Wine's architectures ---

# The Wine loader of an architecture. Debian's `wine`, `wineboot`, ...
# wrappers take the 32-bit loader whenever its file exists, even on a machine
# that cannot run it, so the scripts call the loader itself.
wine_loader() {
  case $1 in
    win32) echo /usr/lib/wine/wine ;;
    win64) echo /usr/lib/wine/wine64 ;;
    *) echo "$me: unknown Wine architecture '$1' (win32 or win64)" >&2; return 2 ;;
  esac
}

# The architectures whose programs this machine runs under Wine, the one
# that ships first first: "win32 win64", or "win64" where the kernel does not
# execute 32-bit (i386) Linux programs ("Exec format error"), which the
# 32-bit loader is. TAVIREL_WIN64_ONLY=1 gives "win64" on any machine, to try
# there what a machine of the other kind runs.
wine_arches() {
  if [[ ${TAVIREL_WIN64_ONLY:-0} != 1 ]] && "$(wine_loader win32)" --version >/dev/null 2>&1; then
    echo "win32 win64"
  else
    echo "win64"
  fi
}

# --- The Windows builds ---

# build/win32 and build/win64: Tavirel.exe, its tests and benchmarks for one
# architecture, each with its own Wine prefix and desktops inside.
windows_build_dir() { echo "$root/build/$1"; }

toolchain_file() {
  case $1 in
    win32) echo "$root/cmake/mingw-i686.cmake" ;;
    win64) echo "$root/cmake/mingw-x86_64.cmake" ;;
    *) echo "$me: unknown Windows architecture '$1' (win32 or win64)" >&2; return 2 ;;
  esac
}

# configure_windows ARCH DIR [SOURCES]: a Release build of ARCH in DIR, from
# SOURCES (a copy of the tree; this tree when not given) with its toolchain file.
configure_windows() {
  local sources=${3:-$root} toolchain
  toolchain=$(toolchain_file "$1")
  logged "$2/configure.log" "configuring the $1 build of $sources in $2" \
    cmake -S "$sources" -B "$2" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$sources/${toolchain#"$root"/}"
}

# unpack_zip ZIP FOLDER LOG: ZIP unpacked into FOLDER, emptied first.
unpack_zip() {
  rm -rf "$2"
  mkdir -p "$2"
  logged "$3" "unpacking $1 into $2" unzip -q "$1" -d "$2"
}
