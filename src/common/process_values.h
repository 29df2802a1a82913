#pragma once
// The process-wide values of the program, all in one list. Everything else
// is handed down explicitly (a show load, for instance, passes its state to
// every record reader in a LoadContext). Each value lives in the layer that
// needs it, so that no layer reaches up for one; this list says where, and
// which thread may touch it.
//
// The program has one user-interface thread: the entry point runs on it,
// and so do the launcher, the show, composition and every effect. Threads
// of their own (fades, audio, decoders, the frame pool that shares out an
// effect's rows: common/row_pool.h) touch none of these values.
//
// | value                                   | lives in                              | thread rule |
// |-----------------------------------------|---------------------------------------|-------------|
// | the random generator                    | common/random.h                       | UI thread only; effects reseed it there |
// | the process clock                       | common/clock.h                        | set on the UI thread before other threads start; read there |
// | display depth, packed-integer capability| platform/graphics/display_settings.h  | set at start-up (or by a scoped setting in tools and tests) before any effect runs; read on the UI thread |
// | the screen size                         | platform/system/screen.h              | set at start-up by the display back end or the tool; read on the UI thread |
// | the program file                        | platform/system/program_names.h       | set once by the entry point before anything reads it; read-only afterwards |
// | the application title                   | platform/system/message_box.h         | set at start-up; read-only afterwards |
// | the message-box and beep sinks          | platform/system/message_box.h         | installed and called on the UI thread only |
// | the saver settings                      | platform/system/saver_settings.h      | UI thread only |
// | the registered show fonts               | platform/system/font_registry.h       | UI thread only |
// | the termination clean-up's file list    | platform/system/termination_cleanup.h | written on the UI thread, published through an atomic pointer; the signal handler only reads it |
// | the font and face caches                | platform/text/font_face.cpp           | any thread, under the cache's own lock |
// | the show counter (NewShowCounter)       | document/slide_show.h                 | UI thread only: shows are made and loaded there |
// | the one-prepared-effect flag            | transitions/transition_effect.h       | UI thread only: one effect is prepared at a time |
// | the command line and run mode           | shell/run_mode.h                      | set by the entry point before the launcher starts; read on the UI thread |
// | SoundLibraryReady                       | sound/sound_library.h                 | UI thread only: set by InitSoundLibrary, cleared by ShutdownSoundLibrary |
// | CurrentForeSound, CurrentBackSound      | sound/sound_library.h                 | UI thread only; the fade threads reach a sound only through its GetVolume and SetVolumeNow |
// | the next stream id of the audio engines | platform/media/audio_engine.cpp       | taken by open_stream on the UI thread; atomic all the same, so ids stay unique |
