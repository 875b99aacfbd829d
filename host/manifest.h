// modXPStyle: the side-by-side manifest that gives the window the platform's
// visual styles.
//
// On Windows the routine writes "<program>.exe.manifest" (hidden, system) next
// to the program the first time it runs in a folder, starts the program again
// with the same arguments and ends this instance. Platforms without
// side-by-side manifests have nothing to do: there it returns at once.
#pragma once

namespace sz {

// Called once at start-up, before the window is shown. No failure reaches the
// caller; when it relaunches the program it does not return.
void EnsureVisualStylesManifest();

}  // namespace sz
