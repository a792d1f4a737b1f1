#!/usr/bin/env bash
# The developer tools: the job count of tools/test and tools/demo, and the test server's own
# temporary folder.
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
passed=0 failed=0 skipped=0

check() {  # check NAME EXPECTED ACTUAL
  if [ "$2" = "$3" ]; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    printf 'FAILED %s\n  expected: %s\n  actual:   %s\n' "$1" "$2" "$3"
  fi
}

# What the tool would run, or "exit N" when it refuses the arguments.
planned() {
  local tool=$1; shift
  local out
  out=$(RAVELLE_TOOLS_PRINT_ONLY=1 RAVELLE_BUILD_DIR=/b "$root/tools/$tool" "$@" 2>/dev/null) || {
    echo "exit $?"; return; }
  echo "$out" | tr '\n' '|'
}

cores=$(nproc)
check "test: default jobs" "cmake --build /b -j$cores|ctest --test-dir /b --output-on-failure -j$cores |" "$(planned test)"
check "test: -j N, ctest arguments pass" "cmake --build /b -j3|ctest --test-dir /b --output-on-failure -j3 -R data -E x|" \
  "$(planned test -R data -j 3 -E x)"
check "test: -jN" "cmake --build /b -j2|ctest --test-dir /b --output-on-failure -j2 -R ui|" "$(planned test -j2 -R ui)"
check "test: after --, all to ctest" "cmake --build /b -j5|ctest --test-dir /b --output-on-failure -j5 -L -j|" \
  "$(planned test -j 5 -- -L -j)"
check "test: --sanitize builds in its own folder with the sanitizers" \
  "cmake -S . -B /b -G Ninja -DCMAKE_BUILD_TYPE=Release -DRAVELLE_SANITIZE=ON -DRAVELLE_BUILD_BENCH=OFF|cmake --build /b -j2|ctest --test-dir /b --output-on-failure -j2 -R app|" \
  "$(planned test -R app --sanitize -j 2)"
check "test: without RAVELLE_BUILD_DIR, --sanitize builds in build/asan" "cmake --build $root/build/asan -j1" \
  "$(env -u RAVELLE_BUILD_DIR RAVELLE_TOOLS_PRINT_ONLY=1 "$root/tools/test" --sanitize -j1 | sed -n 2p)"
check "test: -j without a number" "exit 2" "$(planned test -R data -j)"
check "test: -j 0" "exit 2" "$(planned test -j 0)"
check "test: -j x" "exit 2" "$(planned test -j x)"

demo_targets="ravelle-demo-setup"
[ -f "$root/app/ravelle_main.cpp" ] && demo_targets+=" ravelle"
[ -f "$root/app/purlin_main.cpp" ] && demo_targets+=" purlin"
check "demo: default jobs" "cmake --build $root/build/demo --target $demo_targets -j$cores|" "$(planned demo)"
check "demo: -j N" "cmake --build $root/build/demo --target $demo_targets -j2|" "$(planned demo --reset -j 2)"
check "demo: -j x" "exit 2" "$(planned demo -j x)"
check "demo: unknown option" "exit 2" "$(planned demo --fast)"

# The test server keeps its temporary files in a folder of its own.
if [ -n "${RAVELLE_TEST_DB_SOCKET:-}" ]; then
  tmpdir=$(mariadb --no-defaults -uroot --socket="$RAVELLE_TEST_DB_SOCKET" -N -B -e 'select @@tmpdir' 2>&1)
  check "db-server: own temporary folder" "${RAVELLE_DB_DIR:-?}/tmp" "$tmpdir"
  check "db-server: temporary folder is private" "700" "$(stat -c %a "$tmpdir" 2>&1)"
  # tools/test starts it in test mode: no doubled writes, no flush per commit, shared tablespace.
  check "db-server: test mode" "0	0	0" "$(mariadb --no-defaults -uroot --socket="$RAVELLE_TEST_DB_SOCKET" -N -B \
    -e 'select @@innodb_doublewrite, @@innodb_flush_log_at_trx_commit, @@innodb_file_per_table' 2>&1)"
elif [ "${RAVELLE_REQUIRE_TEST_DB:-}" = 1 ]; then
  check "db-server: a test server runs" "RAVELLE_TEST_DB_SOCKET set" "not set"
else
  skipped=$((skipped + 3))
fi

echo "$passed passed, $failed failed, $skipped skipped"
[ "$failed" -eq 0 ]
