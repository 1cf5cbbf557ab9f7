#!/usr/bin/env bash
# Lists the tests that skipped themselves, each with its reason, from a skip report (every test
# program appends a line "Suite.Test<TAB>reason" to the file HALVEX_SKIP_REPORT names, for each
# test that skips; Tests/Support/Watch/TestWatch.cpp), and fails where a test skipped for what
# this run has: a program that scripts/deps.sh installs (their skips say so, or name Xvfb,
# trayer, dbus or the accessibility bus), or root, when the run is root's. A skip inside a
# suite's run would otherwise count as passed, unseen.
#   bash scripts/skipped-tests.sh REPORT
set -euo pipefail
report=$1
if [[ ! -s $report ]]; then
  echo "== no test skipped itself"
  exit 0
fi
mapfile -t skips < <(sort -u "$report")
if ((${#skips[@]} == 1)); then
  echo "== 1 test skipped itself:"
else
  echo "== ${#skips[@]} tests skipped themselves:"
fi
installed='scripts/deps\.sh|Xvfb|trayer|dbus|at-spi|accessibility bus|no desktop'
wrong=()
for skip in "${skips[@]}"; do
  name=${skip%%$'\t'*} reason=${skip#*$'\t'}
  echo "  $name: $reason"
  if [[ $reason =~ $installed ]]; then
    wrong+=("$name: what it lacks, scripts/deps.sh installs")
  elif ((EUID == 0)) && [[ $reason =~ (^|[^[:alnum:]])root([^[:alnum:]]|$) ]]; then
    wrong+=("$name: it wants root, and this run is root's")
  fi
done
if ((${#wrong[@]})); then
  echo "== skipped though this run has what they need:" >&2
  printf '  %s\n' "${wrong[@]}" >&2
  exit 1
fi
