#!/bin/bash
# The threaded tests (the framework lock and its end, the message thread,
# asynchronous files, movies, sound and MIDI, the network) in the
# ThreadSanitizer build, build/tsan (test.sh makes it: -DKELVO_TSAN=ON).
# Any report of the sanitizer fails the run.
set -uo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/tsan}
[ -x "$build/test_framework" ] && [ -x "$build/test_platform" ] || {
    echo "no ThreadSanitizer build in $build" >&2
    exit 2
}
framework='FrameworkLockTest.*:FrameworkTest.*:ProgramThreadsAtTheEnd.*:WindowTest.*'
framework+=':PlainFileAsync.*:SyncAndAsync/PlainFileTest.*:MovieTest.*'
framework+=':SoundHandleTest.*:StreamSoundTest.*:MidiTest.*:NetworkTest.*:NetworkNotStarted.*:HttpTest.*:HttpThroughFramework.*'
# The movie reader's tests are not here: each file is read on one thread (in
# a child process of its own), and their bound on the reading's memory is a
# plain build's (the sanitizer's shadow memory takes the reading of a 33 MiB
# index past its 80 MiB).
platform='Events.*:Handles.*:Threads.*:Waits.*:CriticalSections.*:MoviePlayer.*:MovieScaler.*:Mixer.*'
platform+=':Formats/MixerSweep.*:DirectSound*:WinSock*'
export TSAN_OPTIONS="suppressions=$PWD/scripts/tsan_suppressions.txt${TSAN_OPTIONS:+:$TSAN_OPTIONS}"
export KELVO_PLATFORM=headless
# The two programs side by side: each is one process, the tests in turn.
"$build/test_framework" --gtest_brief=1 --gtest_filter="$framework" >"$build/threaded_framework.log" 2>&1 &
framework_pid=$!
"$build/test_platform" --gtest_brief=1 --gtest_filter="$platform" >"$build/threaded_platform.log" 2>&1 &
platform_pid=$!
status=0
for name in framework platform; do
    pid_var="${name}_pid"
    if wait "${!pid_var}"; then
        grep -E "^\[ *(PASSED|SKIPPED) " "$build/threaded_$name.log" | sed "s/^/$name: /"
    else
        echo "$name: the threaded tests failed or ThreadSanitizer reported:"
        grep -E "FAILED|WARNING: ThreadSanitizer|SUMMARY" "$build/threaded_$name.log" | head -40
        echo "(all of it in $build/threaded_$name.log)"
        status=1
    fi
done
exit "$status"
