#pragma once
// Steps of the screen saver's start and end that belong to the window
// system it was first written for and have no meaning on this platform.
// They are written down here, in one place, so that nobody looks for them
// elsewhere; none of them has code.
//
// - Floating-point control word. The program once set the main thread's
//   word to "all exceptions masked, round to nearest" at start and restored
//   it at the end, so that a division by zero gives an infinity and not an
//   error. On x86-64 the SSE unit already starts in exactly that state and
//   nothing in the program unmasks an exception, so there is nothing to set
//   or restore. (Its 64-bit precision setting concerned the old x87 unit,
//   which double arithmetic no longer uses.)
// - Hiding the application's owner window, and giving it the tool-window
//   style instead of the application-window style. Both kept the program
//   off the taskbar. There is no owner window and no taskbar button here.
// - Showing the taskbar window ("Shell_TrayWnd") again at the end. There
//   is no such window to show.
// - Initialising the application object, and running its message loop
//   until the launcher's posted close request ends the program. The
//   launcher is a plain object here: when its prepare-and-run operation
//   returns, the program simply ends. (The presentation and the preview
//   run their own loops of platform/ui.)
// - Making active again the window that was active when the launcher
//   first became active. The launcher never has a window, so it never
//   becomes active and records no window.
// - Clearing a file's attributes before deleting it. A read-only attribute
//   stopped deletion there; deleting a file here depends on the folder
//   alone.
// - Loading and unloading the unzip library, and writing it out from the
//   package. The extraction component is built in (platform/zip); the
//   library block of a package is read past.
// - Saving the current folder before the run and changing back to it
//   before the extraction folder is removed. The launcher never changes
//   the current folder, and a folder can be removed here even while it is
//   some process's current folder.
// - The screen-saver password. Password mode changed it through the
//   system's password service; this platform has no such service, so
//   password mode does nothing.
