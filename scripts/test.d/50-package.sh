#!/usr/bin/env bash
# vantreel as users get it, in build-pkg/:
#   bare     the README's run command on a machine without GoogleTest and
#            Google Benchmark: only the program is built, stripped, and it
#            runs; its version is the one of project()
#   install  cmake --install into a temporary prefix gives the programs, the
#            manual pages and the documents
#   deb      cpack makes the .deb: its files and fields, lintian without
#            errors; installed with dpkg, vantreel from the PATH runs a piped
#            session and man finds its page; then it is removed again
#   zip      the Windows cross build's .zip: vantreel.exe, README and its
#            picture, licence; the exe's version resource; a session under
#            Wine, typed into
#            Wine's console in tmux, writes what the POSIX build writes
#   manual   mandoc -Tlint finds nothing; man renders each page in 80 columns
#   readme   the README's sessions are the program's output, and its
#            iconv | col recipe gives exactly that text
# A part whose tools are missing is skipped, or fails when CI=true.
set -euo pipefail
cd "$(dirname "$0")/../.."
source_dir=$(pwd)
. scripts/step.sh

out=build-pkg
mkdir -p "$out"
out=$(cd "$out" && pwd)
work=$(mktemp -d)
export PYTHONDONTWRITEBYTECODE=1

installed_deb=false
wine_started=false
tmux_dir=
cleanup() {
  if $installed_deb; then dpkg -r vantreel >/dev/null 2>&1 || true; fi
  if $wine_started; then wineserver -k 2>/dev/null || true; fi
  if [ -n "$tmux_dir" ]; then TMUX_TMPDIR=$tmux_dir tmux kill-server 2>/dev/null || true; rm -rf "$tmux_dir"; fi
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "package step: $*" >&2
  exit 1
}

# True when every tool named is there; otherwise the part is skipped, and
# in CI the step fails.
skipped=()
can() {
  local part=$1 lack
  shift
  mapfile -t lack < <(missing_tools "$@")
  [ ${#lack[@]} -eq 0 ] && return 0
  if [ "${CI:-}" = true ]; then
    fail "$part needs ${lack[*]} (scripts/packages.txt)"
  fi
  echo "package step: $part skipped, missing ${lack[*]} (see scripts/packages.txt)"
  skipped+=("$part")
  return 1
}

# The same bytes, or the difference.
same() {
  cmp -s "$1" "$2" || { diff <(od -c "$1") <(od -c "$2") | head -20 >&2; fail "$3"; }
}

keys=$'350\n-350\n0\n'

# ---- bare: the README's run command, no test libraries ------------------
echo "package: the README's run command on a machine without the test libraries"
run_command=$(python3 - <<'EOF'
import re
text = open("README.md", encoding="utf-8").read()
print(re.search(r"```sh\n(.*?)\n```", text, re.S).group(1))
EOF
)
expected='cmake -S . -B build -G Ninja && cmake --build build && build/vantreel'
[ "$run_command" = "$expected" ] ||
  fail "the README's run command is now '$run_command'; make this step run it as it is"
# The same commands in build-pkg/bare, with GoogleTest and Google Benchmark
# made unfindable as on a machine that has only g++, cmake and ninja-build.
bare=$out/bare
rm -rf "$bare"
cmake -S . -B "$bare" -G Ninja --no-warn-unused-cli \
  -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON >/dev/null
cmake --build "$bare" >/dev/null
printf '%s' "$keys" | "$bare/vantreel" > "$work/session.out"
grep -q "Program halted by user input." "$work/session.out" || fail "the bare build's program did not run a session"
if ninja -C "$bare" -t targets all | grep -Eq 'vantreel_tests|vantreel_bench'; then
  fail "the run command builds tests or benchmarks"
fi
if readelf -S --wide "$bare/vantreel" | grep -Eq '\.symtab|\.debug_'; then
  fail "the Release build is not stripped"
fi
echo "package: vantreel is $(stat -c %s "$bare/vantreel") bytes, stripped"

version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$bare/CPackConfig.cmake")
[ -n "$version" ] || fail "no CPACK_PACKAGE_VERSION in CPackConfig.cmake"
for name in "vantreel_${version}_amd64.deb" "vantreel-$version-win64.zip"; do
  grep -qF "$name" README.md || fail "README.md does not name the package file $name of version $version"
done
title=$("$bare/vantreel" help | sed -n 2p)
[ "$title" = "       Vantreel $version by the vantreel team. Detailed explanation follows:" ] ||
  fail "the explanation screen's title does not carry version $version: '$title'"

# ---- install: a temporary prefix -----------------------------------------
echo "package: cmake --install into a temporary prefix"
cmake --install "$bare" --prefix "$work/prefix" >/dev/null
(cd "$work/prefix" && find . -type f | sort) > "$work/installed.txt"
printf '%s\n' ./bin/vantreel ./bin/vantreel-design ./share/doc/vantreel/CHANGELOG.md ./share/doc/vantreel/LICENSE \
  ./share/doc/vantreel/README.md ./share/doc/vantreel/doc/example.svg ./share/man/man1/vantreel-design.1 \
  ./share/man/man1/vantreel.1 |
  sort > "$work/expected.txt"
diff "$work/expected.txt" "$work/installed.txt" >&2 || fail "cmake --install installs other files"
printf '%s' "$keys" | "$work/prefix/bin/vantreel" > "$work/installed.out"
same "$work/session.out" "$work/installed.out" "the installed program writes another session"
"$work/prefix/bin/vantreel-design" --format json 350 | grep -q '"resistors":\["3.6","470"\]' ||
  fail "the installed vantreel-design does not answer 350 mA with 3.6 and 470 ohms"

# ---- deb: the Debian package ---------------------------------------------
if can deb cpack dpkg-deb dpkg-shlibdeps lintian; then
  echo "package: the .deb"
  (cd "$bare" && cpack -G DEB -B "$bare/packages" >/dev/null)
  deb=$bare/packages/vantreel_${version}_$(dpkg --print-architecture).deb
  [ -f "$deb" ] || fail "cpack made no $deb"
  dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $NF }' | sort > "$work/deb-files.txt"
  printf '%s\n' ./usr/bin/vantreel ./usr/bin/vantreel-design ./usr/share/doc/vantreel/README.md \
    ./usr/share/doc/vantreel/doc/example.svg ./usr/share/doc/vantreel/changelog.gz ./usr/share/doc/vantreel/copyright \
    ./usr/share/man/man1/vantreel-design.1.gz ./usr/share/man/man1/vantreel.1.gz | sort > "$work/expected.txt"
  diff "$work/expected.txt" "$work/deb-files.txt" >&2 || fail "the .deb holds other files"
  for field in Package:vantreel Version:"$version" Section:electronics Priority:optional; do
    value=$(dpkg-deb -f "$deb" "${field%%:*}")
    [ "$value" = "${field#*:}" ] || fail "the .deb's ${field%%:*} is '$value', not '${field#*:}'"
  done
  dpkg-deb -f "$deb" Maintainer | grep -Eq '^[^<>]+ <[^<>@ ]+@[^<>@ ]+>$' || fail "the .deb's Maintainer is no 'Name <address>'"
  dpkg-deb -f "$deb" Depends | grep -q 'libc6 (>= ' || fail "the .deb's dependencies were not computed"
  dpkg-deb -f "$deb" Description | sed -n 2p | grep -q . || fail "the .deb has no extended description"
  if ! lintian --fail-on error "$deb" > "$work/lintian.txt" 2>&1; then
    grep -v 'running with root privileges' "$work/lintian.txt" >&2
    fail "lintian reports errors on the .deb"
  fi
  grep -v 'running with root privileges' "$work/lintian.txt" || true

  if [ "$(id -u)" != 0 ]; then
    [ "${CI:-}" = true ] && fail "installing the .deb needs root"
    echo "package step: deb install skipped, not root"
    skipped+=("deb install")
  elif dpkg-query -W -f='${Status}' vantreel 2>/dev/null | grep -q 'ok installed'; then
    echo "package step: a vantreel package is installed already; the .deb is not installed over it"
    skipped+=("deb install")
  else
    echo "package: dpkg -i, a session from the PATH, dpkg -r"
    # Another dpkg may hold the lock for a while.
    for attempt in 1 2 3 4 5 6 7 8 9 10; do
      if dpkg -i "$deb" > "$work/dpkg.log" 2>&1; then
        installed_deb=true
        break
      fi
      grep -qi 'lock' "$work/dpkg.log" || { cat "$work/dpkg.log" >&2; fail "dpkg -i failed"; }
      sleep 30
    done
    $installed_deb || fail "dpkg -i: the dpkg lock stayed held"
    [ "$(command -v vantreel)" = /usr/bin/vantreel ] || fail "vantreel from the PATH is $(command -v vantreel), not /usr/bin/vantreel"
    printf '%s' "$keys" | vantreel > "$work/deb.out"
    same "$work/session.out" "$work/deb.out" "the installed package's program writes another session"
    if [ ! -e /usr/share/man/man1/vantreel.1.gz ]; then
      # A machine whose dpkg is told to leave out manual pages (path-exclude).
      echo "package step: dpkg left the manual page out; man vantreel not tried"
    elif can "man from the package" man; then
      [ "$(man -w vantreel)" = /usr/share/man/man1/vantreel.1.gz ] || fail "man finds $(man -w vantreel)"
      MANWIDTH=80 MANPAGER=cat man vantreel 2>/dev/null | grep -q 'EXIT STATUS' || fail "man vantreel shows no page"
    fi
    dpkg -r vantreel >/dev/null 2>&1 || fail "dpkg -r vantreel failed"
    installed_deb=false
    [ ! -e /usr/bin/vantreel ] || fail "/usr/bin/vantreel is still there after dpkg -r"
  fi
fi

# ---- zip: the Windows package --------------------------------------------
if can zip x86_64-w64-mingw32-g++ x86_64-w64-mingw32-windres wine wineboot wineserver tmux; then
  echo "package: the Windows .zip"
  win=$out/win
  cmake -S . -B "$win" -G Ninja --no-warn-unused-cli -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake >/dev/null
  cmake --build "$win" >/dev/null
  (cd "$win" && cpack -B "$win/packages" >/dev/null)
  zip=$win/packages/vantreel-$version-win64.zip
  [ -f "$zip" ] || fail "cpack made no $zip"
  python3 - "$zip" "vantreel-$version-win64" > "$work/zip-files.txt" <<'EOF'
import sys, zipfile
print("\n".join(sorted(zipfile.ZipFile(sys.argv[1]).namelist())))
EOF
  printf '%s\n' "vantreel-$version-win64/"{LICENSE.txt,README.txt,doc/,doc/example.svg,vantreel-design.exe,vantreel.exe} \
    > "$work/expected.txt"
  diff "$work/expected.txt" "$work/zip-files.txt" >&2 || fail "the .zip holds other files"
  python3 -m zipfile -e "$zip" "$work/zip"
  exe=$work/zip/vantreel-$version-win64/vantreel.exe
  resource=$(x86_64-w64-mingw32-windres -J coff -i "$exe" -O rc)
  IFS=. read -r major minor patch <<<"$version"
  grep -q "FILEVERSION $major, $minor, $patch, 0" <<<"$resource" || fail "the exe's version resource has no FILEVERSION $version"
  grep -q "VALUE \"ProductVersion\", \"$version\"" <<<"$resource" || fail "the exe's version resource has no ProductVersion $version"

  # Wine ends the program at its first key when the keys are piped in: they
  # are typed into Wine's console in tmux instead, the output to a file.
  echo "package: a session of the zip's vantreel.exe under Wine"
  export WINEPREFIX=$source_dir/build-wine/prefix WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  unset DISPLAY WAYLAND_DISPLAY
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    mkdir -p "$(dirname "$WINEPREFIX")"
    wineboot -i > "$out/wineboot.log" 2>&1
    wineserver -w
  fi
  wineserver -k 2>/dev/null || true
  wineserver -p
  wine_started=true
  tmux_dir=$(mktemp -d)
  export TMUX_TMPDIR=$tmux_dir
  tmux new-session -d -s package -x 80 -y 25 \
    "wine '$exe' > '$work/wine.out'; echo \$? > '$work/wine.status'"
  for _ in $(seq 1 300); do
    grep -q "Enter a current" "$work/wine.out" 2>/dev/null && break
    sleep 0.1
  done
  for key in 350 -350 0; do
    tmux send-keys -t package -l -- "$key"
    tmux send-keys -t package Enter
  done
  for _ in $(seq 1 300); do
    [ -s "$work/wine.status" ] && break
    sleep 0.1
  done
  [ "$(cat "$work/wine.status" 2>/dev/null)" = 0 ] || fail "vantreel.exe under Wine did not end with status 0"
  same "$work/session.out" "$work/wine.out" "vantreel.exe under Wine writes another session than the POSIX build"
fi

# ---- manual: the manual pages ---------------------------------------------
if can manual mandoc man; then
  echo "package: the manual pages"
  for page in vantreel vantreel-design; do
    # Debian's mandoc, which keeps no mandoc.db, says so for every .Xr: a
    # remark on the machine, not on the page; nor are the two pages, which
    # refer to each other, installed here.
    lint=$(mandoc -Tlint "doc/$page.1" 2>&1 |
      grep -v -e 'outdated mandoc.db lacks' -e 'referenced manual not found: Xr vantreel 1' \
        -e 'referenced manual not found: Xr vantreel-design 1' || true)
    [ -z "$lint" ] || { echo "$lint" >&2; fail "mandoc -Tlint finds faults in doc/$page.1"; }
    MANWIDTH=80 MANPAGER=cat man -l "doc/$page.1" > "$work/man.txt" 2> "$work/man.err" || fail "man -l doc/$page.1 failed"
    [ ! -s "$work/man.err" ] || { cat "$work/man.err" >&2; fail "man -l doc/$page.1 warns"; }
    # The calculator's page also says what the environment does to it.
    sections="NAME SYNOPSIS DESCRIPTION EXIT_STATUS EXAMPLES"
    [ "$page" = vantreel ] && sections="$sections ENVIRONMENT"
    python3 - "$work/man.txt" $sections <<'EOF' || fail "doc/$page.1 does not render in 80 columns"
import sys
lines = open(sys.argv[1], encoding="utf-8").read().split("\n")
wide = [l for l in lines if len(l) > 80]
sections = {name.replace("_", " ") for name in sys.argv[2:]}
missing = sections - set(lines)
for l in wide:
    print("wider than 80 columns:", l, file=sys.stderr)
if missing:
    print("sections missing:", ", ".join(sorted(missing)), file=sys.stderr)
sys.exit(1 if wide or missing else 0)
EOF
  done
fi

# ---- readme: the README's sessions and recipe ----------------------------
echo "package: the README's sessions"
python3 tests/docs/readme.py "$bare/vantreel" README.md --design "$bare/vantreel-design" >/dev/null || {
  python3 tests/docs/readme.py "$bare/vantreel" README.md --design "$bare/vantreel-design" >&2
  fail "the README's sessions are not the program's output"
}
if can "readme recipe" iconv col; then
  printf '%s' "$keys" | "$bare/vantreel" | iconv -f CP437 -t UTF-8 | LC_ALL=C.UTF-8 col -bx > "$work/recipe.txt"
  python3 - "$work/recipe.txt" <<'EOF' || fail "iconv | col -bx does not give the README's session"
import sys
sys.path.insert(0, "tests/docs")
import readme
line, excerpt, args, keys, block = readme.sessions(open("README.md", encoding="utf-8").read())[0]
if excerpt or args or keys != ["350", "-350", "0"]:
    sys.exit("the README's first session is no longer 350, -350, 0 without arguments")
text = open(sys.argv[1], encoding="utf-8").read().split("\n")
sys.exit(0 if readme.trimmed([l.rstrip() for l in text]) == block else 1)
EOF
fi

if [ ${#skipped[@]} -gt 0 ]; then
  echo "package step: passed, but skipped: ${skipped[*]}"
else
  echo "package step: passed"
fi
