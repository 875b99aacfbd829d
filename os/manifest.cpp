/*
 * Builds the manifest text, the version written in it and the relaunch command line as plain
 * strings, with no system call. The template lines are joined first, then each placeholder is
 * replaced across the whole text, so a value filled in early is itself searched by the later
 * steps. Each result depends on the arguments alone.
 */
#include "os/manifest.h"

namespace sz {
namespace {

// Both processorArchitecture values name amd64: a 64-bit program whose
// manifest names another architecture does not start at all.
constexpr const char* kManifestLines[] = {
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?> ",
    "<assembly ",
    "   xmlns=\"urn:schemas-microsoft-com:asm.v1\" ",
    "   manifestVersion=\"1.0\">",
    "<assemblyIdentity ",
    "    processorArchitecture=\"amd64\" ",
    "    version=\"EXEVERSION\"",
    "    type=\"win32\"",
    "    name=\"EXENAME\"/>",
    "    <description>EXEDESCRIBTION</description>",
    "    <dependency>",
    "    <dependentAssembly>",
    "    <assemblyIdentity",
    "         type=\"win32\"",
    "         name=\"Microsoft.Windows.Common-Controls\"",
    "         version=\"6.0.0.0\"",
    "         publicKeyToken=\"6595b64144ccf1df\"",
    "         language=\"*\"",
    "         processorArchitecture=\"amd64\"/>",
    "    </dependentAssembly>",
    "    </dependency>",
    "</assembly>",
};

void ReplaceAll(std::string* text, std::string_view what, std::string_view with) {
  // The search resumes behind the inserted text, so a value holding its own placeholder is not
  // expanded again. `what` must not be empty, or the loop would never end.
  for (std::size_t at = text->find(what); at != std::string::npos;
       at = text->find(what, at + with.size()))
    text->replace(at, what.size(), with);
}

}  // namespace

std::string VisualStylesManifestText(std::string_view exe_name, std::string_view version,
                                     std::string_view description) {
  std::string text;
  for (const char* line : kManifestLines) text.append(line).append("\r\n");
  // The order is part of the contract: a name holding "EXEVERSION" gets the
  // version too.
  ReplaceAll(&text, "EXENAME", exe_name);
  ReplaceAll(&text, "EXEVERSION", version);
  // Filled last, so EXENAME or EXEVERSION inside a description stays as it is.
  ReplaceAll(&text, "EXEDESCRIBTION", description);
  return text;
}

std::string ManifestVersion(unsigned major, unsigned minor, unsigned revision) {
  return std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(revision) +
         ".0";
}

std::string RelaunchCommandLine(std::string_view program_folder, std::string_view file_stem,
                                std::string_view arguments) {
  std::string line = "\"";
  // No separator is added: `C:\My Apps\` and `abc` give `"C:\My Apps\abc.exe"`.
  line.append(program_folder).append(file_stem).append(".exe\"");
  if (!arguments.empty()) line.append(" ").append(arguments);
  return line;
}

}  // namespace sz
