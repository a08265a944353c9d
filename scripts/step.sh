# What the steps of scripts/test.d share; each sources this file.

# needs STEP TOOL...: returns when every tool is on the PATH; otherwise the
# step is skipped (exit 0), or fails when CI=true, where nothing may be
# skipped.
# missing_tools TOOL...: the tools of the list that are not on the PATH,
# one a line.
missing_tools() {
  local tool
  for tool in "$@"; do
    command -v "$tool" >/dev/null || echo "$tool"
  done
}

needs() {
  local step=$1 missing
  shift
  mapfile -t missing < <(missing_tools "$@")
  [ ${#missing[@]} -eq 0 ] && return 0
  if [ "${CI:-}" = true ]; then
    echo "$step step: missing ${missing[*]}" >&2
    exit 1
  fi
  echo "$step step: skipped, missing ${missing[*]} (see scripts/packages.txt)"
  exit 0
}

# needs_posix_build STEP: the steps compare against build/vantreel, which
# scripts/test builds first.
needs_posix_build() {
  if [ ! -x build/vantreel ]; then
    echo "$1 step: build/vantreel is missing (scripts/test builds it)" >&2
    exit 1
  fi
}
