#!/bin/sh
# The library as `cmake --install` puts it in place, in a scratch prefix:
# every installed header, included as <corvane/...>, compiles on its own
# with nothing but the installed include folder on the path (a public header
# that includes one left out fails here), and none of them picks up a user's
# header of the same name ("core/errors.h") that comes first on the path;
# the example program, built that way with the CMake package and with
# pkg-config, prints tokens and converts a file to the bytes corvane writes
# for it.
#   installed_library.sh BUILD SOURCE CXX CORVANE [FLAGS]
# FLAGS: the compiler and linker flags the library was built with beyond the
# usual ones (the sanitizers).
set -eu
build=$1 src=$2 cxx=$3 corvane=$4 flags=${5:-}
tmp=$(mktemp -d "${TMPDIR:-/tmp}/corvane-installed-XXXXXX")
trap 'rm -rf "$tmp"' EXIT
fail() {
  echo "installed library: FAIL: $*" >&2
  exit 1
}
show() {
  cat "$tmp/log" >&2
  fail "$@"
}

prefix=$tmp/prefix
cmake --install "$build" --prefix "$prefix" >"$tmp/log" 2>&1 || show "cmake --install"
# Users put the include folder on their path and write <corvane/...>.
include=$prefix/include
[ -d "$include/corvane" ] || fail "no headers below $include/corvane"
headers=$(cd "$include/corvane" && find . -name '*.h' | sed 's|^\./||' | sort)

# A user project whose own headers go by the names of Corvane's
# ("core/errors.h", "app/convert.h", ...), its folder first on the include
# path: an installed header that names another as "core/x.h" instead of
# <corvane/core/x.h> pulls in the user's file, which stops the build.
user=$tmp/user
for h in $headers; do
  mkdir -p "$user/$(dirname "$h")"
  printf '#error "the user project'"'"'s own %s was included in place of Corvane'"'"'s"\n' "$h" >"$user/$h"
done

# Every header, alone in a file, with nothing but the user's folder and the
# installed include folder on the path.
count=0
for h in $headers; do
  # shellcheck disable=SC2086
  printf '#include <corvane/%s>\n' "$h" |
    "$cxx" -std=c++20 -Wall -Wextra -Werror $flags -fsyntax-only -I "$user" -I "$include" -x c++ - \
      >"$tmp/log" 2>&1 || show "<corvane/$h> does not compile on its own from the installed headers"
  count=$((count + 1))
done
echo "$count installed headers compile on their own, beside a project with headers of the same names"
# The headers that came in because a public header includes them.
beyond=$(printf '%s\n' $headers | grep -vxF -f "$build/public-headers-roots.txt" || true)
[ -z "$beyond" ] || echo "installed because public headers include them: $(echo $beyond)"

cd "$src"
mkdir "$tmp/no-settings"
CORVANE_SETTINGS_DIR=$tmp/no-settings "$corvane" convert --classic --full --title examples/example.pas \
  examples/example.pas >"$tmp/cli.html" || fail "corvane convert"

# The example with the CMake package.
cmake -S examples/library -B "$tmp/example" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" \
  -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_CXX_FLAGS="-I$user $flags" -DCMAKE_EXE_LINKER_FLAGS="$flags" \
  >"$tmp/log" 2>&1 || show "configuring the example with find_package(Corvane)"
cmake --build "$tmp/example" >"$tmp/log" 2>&1 || show "building the example"
"$tmp/example/corvane_example" examples/example.pas "$tmp/library.html" >"$tmp/library.out" ||
  fail "the example failed"
grep -q "Reserved word" "$tmp/library.out" || fail "the example printed no tokens"
cmp -s "$tmp/library.html" "$tmp/cli.html" || fail "the example's HTML differs from corvane's"
echo "the example built with find_package(Corvane) converts as corvane does"

# The same source with pkg-config.
if ! command -v pkg-config >/dev/null; then
  echo "pkg-config is not installed: the build with it is left out"
  exit 0
fi
pc=$(find "$prefix" -name corvane.pc)
[ -n "$pc" ] || fail "no corvane.pc installed"
pcflags=$(PKG_CONFIG_PATH=$(dirname "$pc") pkg-config --cflags --libs corvane) ||
  fail "pkg-config --cflags --libs corvane"
# shellcheck disable=SC2086
"$cxx" -std=c++20 -I "$user" $flags -o "$tmp/pc_example" examples/library/corvane_example.cpp $pcflags \
  >"$tmp/log" 2>&1 || show "building the example with pkg-config ($pcflags)"
"$tmp/pc_example" >"$tmp/pc.out" || fail "the example built with pkg-config failed"
[ -s "$tmp/pc.out" ] || fail "the example built with pkg-config printed nothing"
head -n "$(wc -l <"$tmp/pc.out")" "$tmp/library.out" | cmp -s - "$tmp/pc.out" ||
  fail "the example built with pkg-config prints other tokens"
"$tmp/pc_example" examples/example.pas >"$tmp/pc.html" 2>"$tmp/log" || show "converting with it"
tail -c "$(wc -c <"$tmp/cli.html")" "$tmp/pc.html" | cmp -s - "$tmp/cli.html" ||
  fail "the example built with pkg-config converts otherwise"
echo "the example built with pkg-config converts as corvane does"
