# Shared by the shell-script tests: `check <description> <command...>` runs
# one check and counts it; `check_summary` prints the tally and fails the
# script if any check failed.
failures=0 checks=0
check() {
  local what=$1; shift
  checks=$((checks + 1))
  if "$@"; then echo "ok: $what"; else echo "FAILED: $what"; failures=$((failures + 1)); fi
}
check_summary() {
  echo "$((checks - failures)) passed, $failures failed"
  [ "$failures" -eq 0 ]
}
