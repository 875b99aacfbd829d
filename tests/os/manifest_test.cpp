// The visual-styles manifest's text and the relaunch command line, byte for
// byte: the Windows routine only adds the system calls around them.
#include "os/manifest.h"

#include <gtest/gtest.h>

#include "os/process.h"

namespace sz {
namespace {

TEST(VisualStylesManifest, GoldenText) {
  // The whole string is compared, so the blanks before some line ends and the CR LF pairs count as
  // much as the tags do.
  const std::string expected =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?> \r\n"
      "<assembly \r\n"
      "   xmlns=\"urn:schemas-microsoft-com:asm.v1\" \r\n"
      "   manifestVersion=\"1.0\">\r\n"
      "<assemblyIdentity \r\n"
      "    processorArchitecture=\"amd64\" \r\n"
      "    version=\"3.0.0.0\"\r\n"
      "    type=\"win32\"\r\n"
      "    name=\"abc.exe\"/>\r\n"
      "    <description></description>\r\n"
      "    <dependency>\r\n"
      "    <dependentAssembly>\r\n"
      "    <assemblyIdentity\r\n"
      "         type=\"win32\"\r\n"
      "         name=\"Microsoft.Windows.Common-Controls\"\r\n"
      "         version=\"6.0.0.0\"\r\n"
      "         publicKeyToken=\"6595b64144ccf1df\"\r\n"
      "         language=\"*\"\r\n"
      "         processorArchitecture=\"amd64\"/>\r\n"
      "    </dependentAssembly>\r\n"
      "    </dependency>\r\n"
      "</assembly>\r\n";
  // The empty description still leaves its element in place, with nothing between the tags.
  EXPECT_EQ(VisualStylesManifestText("abc.exe", ManifestVersion(3, 0, 0), ""), expected);
}

TEST(VisualStylesManifest, PlaceholdersFilledInOrderEverywhere) {
  // The name is filled first, so a version placeholder inside it is filled
  // too; a description is never searched again; case matters.
  const std::string text =
      VisualStylesManifestText("EXEVERSION.exe", "1.2.3.0", "EXENAME exename EXEDESCRIBTION");
  // EXEVERSION.exe goes in as the name, then the version pass turns it into 1.2.3.0.exe.
  EXPECT_NE(text.find("    name=\"1.2.3.0.exe\"/>\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find("    version=\"1.2.3.0\"\r\n"), std::string::npos) << text;
  // The description goes in last: its EXENAME stays as typed, and so does the placeholder's own
  // name inside it.
  EXPECT_NE(text.find("<description>EXENAME exename EXEDESCRIBTION</description>"),
            std::string::npos)
      << text;
  // The three numbers get a fourth part, always 0 here, as the manifest's version takes four.
  EXPECT_EQ(ManifestVersion(12, 34, 56), "12.34.56.0");
}

TEST(VisualStylesManifest, RelaunchQuotesTheProgramAndKeepsArguments) {
  struct Case {
    const char* own_line;
    const char* expected;
  };
  // With no arguments the line ends at the closing quote, without a blank. Otherwise the spaces
  // and tabs after the program become one space and the rest is kept as typed, double blanks, a
  // stray \" and a blank at the end included. In the last case a quote opens again after x, so the
  // blank before y still belongs to the program's name and only "z " is left as arguments.
  const Case cases[] = {
      {"SkinwrightZorb.exe", "\"C:\\Program Files\\Zorb\\abc.exe\""},
      {"\"C:\\Program Files\\Zorb\\abc.exe\"   a  \"b c\" d\\\"",
       "\"C:\\Program Files\\Zorb\\abc.exe\" a  \"b c\" d\\\""},
      {"abc \t/x", "\"C:\\Program Files\\Zorb\\abc.exe\" /x"},
      {"\"abc\"x\" y\" z ", "\"C:\\Program Files\\Zorb\\abc.exe\" z "},
  };
  for (const Case& c : cases)
    EXPECT_EQ(RelaunchCommandLine("C:\\Program Files\\Zorb\\", "abc",
                                  CommandLineArguments(c.own_line)),
              c.expected)
        << c.own_line;
}

}  // namespace
}  // namespace sz
