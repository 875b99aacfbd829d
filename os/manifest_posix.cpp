#include "os/manifest.h"

namespace sz {

// POSIX desktops take a program's look from the toolkit, not from a file next
// to the program: there is no manifest to write and no reason to relaunch.
void EnsureVisualStylesManifest() {}

}  // namespace sz
