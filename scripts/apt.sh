# apt-get on a machine where another package manager may be at work (a
# second scripts/test, unattended-upgrades): scripts/test sources this file.

# apt_get ARG...: apt-get ARG..., waiting for the package locks that another
# process holds, at most LOCK_WAIT seconds in all, then going on.  apt-get
# stops at once with status 100 on the package lists' lock (update) and the
# archives' lock (downloads), which it never waits for; so each try gives
# dpkg's locks a few seconds (DPkg::Lock::Timeout) and a try that failed on
# a lock is made again, with a message, until the time is up.  A failure
# that is not a lock's is returned at once.
LOCK_WAIT=${LOCK_WAIT:-300}
LOCK_RETRY=${LOCK_RETRY:-5} # seconds between tries

# The time in ms, from bash's clock in microseconds: SECONDS counts whole
# seconds of the wall clock, so a deadline made from it could come up to a
# second early.
apt_now_ms() {
  local now=${EPOCHREALTIME:-$(date +%s.%6N)} # EPOCHREALTIME: bash 5 and later
  now=${now/[.,]/}
  echo $((10#$now / 1000))
}

apt_get() {
  local deadline=$(($(apt_now_ms) + LOCK_WAIT * 1000)) errors status held
  errors=$(mktemp)
  while :; do
    status=0
    apt-get -o DPkg::Lock::Timeout="$LOCK_RETRY" "$@" 2>"$errors" || status=$?
    held=$(grep -m1 -E 'Could not get lock|is another process using it' "$errors" | sed 's/^E: //')
    if [ "$status" -eq 0 ] || [ -z "$held" ] || [ "$(apt_now_ms)" -ge "$deadline" ]; then
      cat "$errors" >&2
      rm -f "$errors"
      return "$status"
    fi
    echo "== waiting for another package manager ($held), up to $(((deadline - $(apt_now_ms) + 999) / 1000)) s more"
    sleep "$LOCK_RETRY"
  done
}
