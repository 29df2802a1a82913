// The leak check of this test program, for the sanitizer build.
//
// ImageMagick 6.9.11.60+dfsg-1.6+deb12u17 (a Debian security update) leaves
// behind the copy of the read settings that ReadImage makes, and what hangs
// from it, when a coder fails: every picture it refuses leaks one. That is
// not ours to fix, so it is kept out of the report. Our own wands are made
// by NewMagickWand, not from that copy, so a wand of ours left undestroyed
// is still reported. Matching a frame inside the library needs the full
// unwinder: the library is built without frame pointers.
extern "C" const char* __lsan_default_suppressions() { return "leak:CloneImageInfo\n"; }
extern "C" const char* __asan_default_options() { return "fast_unwind_on_malloc=0"; }
