// modXPStyle: the side-by-side manifest that gives the window the platform's
// visual styles.
//
// On Windows the routine writes "<program>.exe.manifest" (hidden, system) next
// to the program the first time it runs in a folder, starts the program again
// with the same arguments and ends this instance. Platforms without
// side-by-side manifests have nothing to do: there it returns at once.
#pragma once

#include <string>
#include <string_view>

namespace sz {

// Called once at start-up, before the window is shown. No failure reaches the
// caller; when it relaunches the program it does not return.
void EnsureVisualStylesManifest();

// The pieces the Windows routine is made of, kept apart from the system calls
// so they can be checked byte for byte anywhere.

// The manifest's text, CR LF after every line: `exe_name` is the program's
// file name ("abc.exe"), `version` its four-part version ("3.0.0.0"),
// `description` its file description. The placeholders of the template are
// filled in a fixed order, each everywhere it occurs.
std::string VisualStylesManifestText(std::string_view exe_name, std::string_view version,
                                     std::string_view description);

// "major.minor.revision.0", as the manifest's version is written.
std::string ManifestVersion(unsigned major, unsigned minor, unsigned revision);

// The command line that starts the program again: its path in double quotes
// (a folder with spaces must not let the system run a shorter name), then the
// arguments unchanged. `program_folder` ends with a separator; `file_stem` is
// the file name without ".exe".
std::string RelaunchCommandLine(std::string_view program_folder, std::string_view file_stem,
                                std::string_view arguments);

}  // namespace sz
