#!/bin/sh
# Runs one harness for a bounded time on the seeds of fuzz/make_corpus.sh:
#   fuzz/run.sh BUILD_DIR CORPUS_DIR NAME SECONDS [libFuzzer options...]
# Findings go to CORPUS_DIR/artifacts/NAME/. Two jobs on two workers; the
# limits are those every run keeps (memory, a 10 s timeout, inputs of at
# most 64 KiB). Undefined behaviour stops the run, as it stops the tests;
# ImageMagick and OpenMP keep to one thread.
set -eu
build=$1
corpus=$2
name=$3
seconds=$4
shift 4
mkdir -p "$corpus/$name" "$corpus/artifacts/$name"
UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 ASAN_OPTIONS=quarantine_size_mb=64 \
  MAGICK_THREAD_LIMIT=1 OMP_NUM_THREADS=1 \
  "$build/fuzz/$name" -max_len=65536 -rss_limit_mb=2048 -timeout=10 -max_total_time="$seconds" \
  -jobs=2 -workers=2 -artifact_prefix="$corpus/artifacts/$name/" "$@" "$corpus/$name"
