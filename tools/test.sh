#!/usr/bin/env bash
# Builds and runs every test twice: an optimised build with warnings on, then a build under
# AddressSanitizer and UndefinedBehaviorSanitizer, where any report fails the run; then the tests
# that start masters on worker threads, those of the engine's worker pool and graph cache, the
# window's engine steps, the platform's threaded pieces, the update check and the designer's
# session under ThreadSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
# The optimised build is the README's first command's (its flags are the project's default), so
# this builds only what that one left out. The sanitizer builds compile at -O1 (their own
# recommended level) with line tables only, which are enough for the reports' stack traces.
sanitizer_flags=(-DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG")
# A build folder made here is built with Ninja where it is installed (tools/install-deps.sh installs
# it); one made before keeps the generator it was made with.
if command -v ninja >/dev/null 2>&1; then
  export CMAKE_GENERATOR=Ninja
fi

# A test run leaves cores idle once only its longest tests are left, so the next build runs beside
# it. Its output is kept in a file and shown when it has ended; a failed run fails the script.
declare -A running
in_background() {
  local log=$1
  shift
  "$@" >"$log" 2>&1 &
  running[$log]=$!
}
shown_when_ended() {
  local status=0
  wait "${running[$1]}" || status=$?
  cat "$1"
  return "$status"
}
trap 'kill $(jobs -p) 2>/dev/null || true' EXIT

cmake -S . -B build
cmake --build build -j "$jobs"
in_background build/ctest.log ctest --test-dir build --output-on-failure -j "$jobs"

cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZV_SANITIZE=ON -DZV_BUILD_BENCHMARKS=OFF \
  "${sanitizer_flags[@]}"
cmake --build build-asan -j "$jobs"
shown_when_ended build/ctest.log
# The sample family's final kerning against fontTools' compiler (the whole re-work of three
# masters, eleven minutes under the sanitizers) runs in the optimised build only; the finalisation
# itself runs under them in test_plugin's fonts drawn in code.
ASAN_OPTIONS=abort_on_error=1:detect_leaks=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
  in_background build-asan/ctest.log \
  ctest --test-dir build-asan --output-on-failure -j "$jobs" -E '^plugin_test_kerning_size$'

cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZV_TSAN=ON -DZV_BUILD_BENCHMARKS=OFF \
  "${sanitizer_flags[@]}"
cmake --build build-tsan -j "$jobs" --target test_font test_model test_platform test_version2 \
  test_version3 test_apps3 test_plugin3
shown_when_ended build-asan/ctest.log

# The programs below run side by side, each shown when it has ended; the engine's cases in three
# shards, one of them far longer than the others.
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1
for i in 0 1 2; do
  GTEST_TOTAL_SHARDS=3 GTEST_SHARD_INDEX=$i in_background "build-tsan/font$i.log" \
    build-tsan/tests/engine/font/test_font \
    --gtest_filter='FontManager.*Threads*:FontManager.*WhileOthersStart*:ParallelEngine.*'
done
# The graph cache turning over while threads take graphs from it, the fits on the worker pool
# against serial ones, and the selection's walk with workers against the serial walk: each walk's
# cases in a program of their own, which makes its serial walk once.
in_background build-tsan/model0.log build-tsan/tests/engine/model/test_model \
  --gtest_filter='GraphCache.*:ModelFit.*:WorkerPool.*:*/QuickAddWithWorkers.*/SpecialGroup*'
in_background build-tsan/model1.log build-tsan/tests/engine/model/test_model \
  --gtest_filter='*/QuickAddWithWorkers.*/Letters*'
# The run loop, operation queues, alerts and URL loading: workers posting to the main thread; the
# update check, whose handler writes the checker's properties while the main thread reads them.
for t in platform/test_platform version/test_version2 version/test_version3; do
  in_background "build-tsan/${t#*/}.log" "build-tsan/tests/$t"
done
# The designer's session: masters starting on worker threads while the main thread shows and
# writes the current one, and a close during the start-up.
in_background build-tsan/apps3.log build-tsan/tests/apps/test_apps3 \
  --gtest_filter='SessionThreads.*:Session.TheReworkRoad*:DesignerRun.*'
# The dialog with masters starting on workers: its refreshes, the designer typing and closing it,
# the pair tab and keys while masters start, the gear menu offering only masters that have started;
# the engine steps on a worker (a dismissal's suggestions, the changes listed, a comparison) with
# what comes meanwhile, the other masters' start-up among it. In shards, like the engine's.
for i in 0 1 2; do
  GTEST_TOTAL_SHARDS=3 GTEST_SHARD_INDEX=$i in_background "build-tsan/plugin3_$i.log" \
    build-tsan/tests/plugin/test_plugin3 \
    --gtest_filter='PluginTest.*:PairTab.*:KeysAndHostEdits.*:GlyphTab.*:MessageButtons.*'
done
for log in font0 font1 font2 model0 model1 test_platform test_version2 test_version3 apps3 \
  plugin3_0 plugin3_1 plugin3_2; do
  shown_when_ended "build-tsan/$log.log"
done
