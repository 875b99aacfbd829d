// The command line: the reference command lines byte for byte, the SDK
// tool's console text and exit codes, and what is left on disk when
// something fails.
#include "tools/bmconv/bmconv_cli.h"

#include <gtest/gtest.h>

#include "tests/bmconv/bmconv_test_util.h"
#include "pictures/bmp_write.h"
#include "tools/bmconv/mbm.h"

namespace sz {
namespace {

using test::Bmconv;
using test::BuiltProgram;
using test::CompileReport;
using test::Load;
using test::MbmData;
using test::ScratchDir;
using test::RunTool;
using test::Store;
using test::ToolRun;

// Starts the expected console text where a test spells it out itself, as for /u, /v and command
// file errors; the compile runs get theirs from CompileReport.
const char kBanner[] = "\n\nBMCONV version 110.\n";

// Every reference command line: same report as the SDK tool, same bytes.
TEST(BmconvCli, ReferenceCommandLines) {
  struct Case {
    std::vector<std::string> args;
    const char* output;
    // The sources as the report shows them, without their depth prefix: /c24a.bmp appears as
    // a.bmp.
    std::vector<std::string> names;
  };
  // The depth is glued to the file name: /c24a.bmp is a.bmp in 24-bit colour. A bare a.bmp is
  // stored as 2-bit grey, as the summary of w.mbm further down shows for its second bitmap. /n
  // turns compression off, so each pair of sources is compiled once packed and once plain.
  const Case cases[] = {
      {{"EidPic.mbm", "/c24a.bmp", "/c24b.bmp"}, "EidPic.mbm", {"a.bmp", "b.bmp"}},
      {{"w.mbm", "/c24b.bmp", "a.bmp"}, "w.mbm", {"b.bmp", "a.bmp"}},
      {{"/n", "EidPic_n.mbm", "/c24a.bmp", "/c24b.bmp"}, "EidPic_n.mbm", {"a.bmp", "b.bmp"}},
      {{"/n", "w_n.mbm", "/c24b.bmp", "a.bmp"}, "w_n.mbm", {"b.bmp", "a.bmp"}},
  };
  for (const Case& c : cases) {
    // A fresh folder for each case, so an output left by an earlier one cannot stand in for one
    // that was not written.
    ScratchDir dir;
    dir.Copy({"a.bmp", "b.bmp"});
    const auto r = Bmconv(dir.path(), c.args);
    EXPECT_EQ(r.code, 0) << c.output << ": " << r.err;
    EXPECT_EQ(r.out, CompileReport(c.output, c.names, "Success."));
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(Load(dir / c.output), Load(MbmData(c.output))) << c.output;
  }
}

// /u gives back the reference BMPs: 24-bit, resolution and image size 0,
// row padding 0xFF, greys as stored.
TEST(BmconvCli, DecompileGivesTheReferenceBmps) {
  struct Case {
    const char* mbm;
    const char* first;
    const char* second;
  };
  // Both EidPic files must give the same BMPs: they hold the same pixels and differ in compression
  // only.
  const Case cases[] = {
      {"EidPic.mbm", "EidPic_u1.bmp", "EidPic_u2.bmp"},
      {"EidPic_n.mbm", "EidPic_u1.bmp", "EidPic_u2.bmp"},
      {"w.mbm", "w_u1.bmp", "w_u2.bmp"},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    dir.Copy({c.mbm});
    const auto r = Bmconv(dir.path(), {"/u", c.mbm, "one.bmp", "two.bmp"});
    EXPECT_EQ(r.code, 0) << r.err;
    // Targets are numbered from 1 in argument order, and the whole list comes before the result
    // line.
    EXPECT_EQ(r.out, std::string(kBanner) + "Decompiling...\nEpoc file: " + c.mbm +
                         "\n\nBitmap file 1\t: one.bmp\nBitmap file 2\t: two.bmp\nSuccess.\n");
    EXPECT_EQ(Load(dir / "one.bmp"), Load(MbmData(c.first))) << c.mbm;
    EXPECT_EQ(Load(dir / "two.bmp"), Load(MbmData(c.second))) << c.mbm;
  }
  // Fewer names than bitmaps: the first ones only.
  ScratchDir dir;
  dir.Copy({"w.mbm"});
  EXPECT_EQ(Bmconv(dir.path(), {"/U", "w.mbm", "first.bmp"}).code, 0);
  // The exact listing shows that the second bitmap of w.mbm, which got no name, was not written
  // under some default one. The /U above also covers the option letter in upper case.
  EXPECT_EQ(dir.Files(), (std::vector<std::string>{"first.bmp", "w.mbm"}));
}

TEST(BmconvCli, SummaryAsTheSdkToolPrintsIt) {
  ScratchDir dir;
  dir.Copy({"EidPic.mbm", "w.mbm", "a_72dpi.bmp"});
  auto r = Bmconv(dir.path(), {"/v", "w.mbm"});
  EXPECT_EQ(r.code, 0);
  // Bitmaps are listed in stored order. The first was compiled with /c24, the second from a name
  // without a depth, hence 2 Bpp Monochrome.
  EXPECT_EQ(r.out, std::string(kBanner) +
                       "w.mbm is a File store containing 2 bitmaps\n\n"
                       "Bitmap 1 information:\nPixel size 174 x 132\nTwips size 0 x 0\n"
                       "24 Bpp Colour\n24 bit RLE compression 4%\n\n"
                       "Bitmap 2 information:\nPixel size 176 x 12\nTwips size 0 x 0\n"
                       "2 Bpp Monochrome\nBytewise RLE compression 20%\n\n");
  r = Bmconv(dir.path(), {"/V", "EidPic.mbm"});
  EXPECT_NE(r.out.find("Pixel size 176 x 12\nTwips size 0 x 0\n24 Bpp Colour\n"
                       "24 bit RLE compression 11%\n"),
            std::string::npos)
      << r.out;

  // Twips come from the BMP's resolution: 2834 pixels per metre.
  ASSERT_EQ(Bmconv(dir.path(), {"/q", "/n", "dpi.mbm", "/c12a_72dpi.bmp"}).code, 0);
  r = Bmconv(dir.path(), {"/v", "dpi.mbm"});
  // Depth and compression mirror the command that made the file: /c12 gives 12 Bpp and /n gives No
  // compression.
  EXPECT_NE(r.out.find("Pixel size 176 x 12\nTwips size 352 x 24\n12 Bpp Colour\nNo compression\n"),
            std::string::npos)
      << r.out;
}

// What fails, how: exit code, the SDK tool's report, and the folder left as
// it was (no output, no temporary file).
TEST(BmconvCli, BadInputs) {
  Bytes truncated = Load(MbmData("a.bmp"));
  // The BMP headers fit well within 3000 bytes, so the file still looks like a BMP and fails for
  // the data it lacks.
  truncated.resize(3000);
  Bytes size_field_too_big = Load(MbmData("a.bmp"));
  // Offset 2 holds the low byte of the little-endian file size, so the header now asks for more
  // bytes than the file has.
  size_field_too_big[2] += 1;
  Bytes jpeg_inside = Load(MbmData("a.bmp"));
  jpeg_inside[30] = 4;  // BI_JPEG
  Bytes two_bit = Load(MbmData("a.bmp"));
  // Offset 28 is the bits-per-pixel field. A depth the reader doesn't take counts as a bad source
  // (4), while the compression field changed above has an exit code of its own (9).
  two_bit[28] = 2;
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, Bytes>> files;
    std::vector<std::string> args;
    int code;
    // Standard output, compared whole. The wording on the error stream is left open: the loop only
    // asks that there is some.
    std::string out;
  };
  const Bytes a = Load(MbmData("a.bmp"));
  const Bytes text = {'h', 'e', 'l', 'l', 'o'};
  // Names lose their prefix only as far as the arguments were worked through: after missing2.bmp
  // fails, /c24b.bmp stays as typed, and a bad palette is reported with /c8a.bmp still whole. An
  // unknown option becomes the output, which pushes the intended output in among the sources. Two
  // digits are read as one depth, so /14a.bmp means depth 14 and file a.bmp, and the stored 4a.bmp
  // is never meant. /q does not silence the report of a failure. A single plain argument is taken
  // as a command file.
  const Case cases[] = {
      {"missing source", {}, {"out1.mbm", "/c24missing.bmp"}, 3,
       CompileReport("out1.mbm", {"missing.bmp"}, "File does not exist")},
      {"missing in the middle", {{"a.bmp", a}}, {"out11.mbm", "/c24a.bmp", "missing2.bmp", "/c24b.bmp"}, 3,
       CompileReport("out11.mbm", {"a.bmp", "missing2.bmp", "/c24b.bmp"}, "File does not exist")},
      {"unknown option is the output", {{"a.bmp", a}}, {"/x", "out15.mbm", "/c24a.bmp"}, 3,
       CompileReport("/x", {"out15.mbm", "/c24a.bmp"}, "File does not exist")},
      {"bad colour depth", {{"a.bmp", a}}, {"out2.mbm", "/c7a.bmp"}, 12,
       CompileReport("out2.mbm", {"a.bmp"}, "Invalid bitmap mode specified.")},
      {"bad grey depth", {{"a.bmp", a}}, {"out3.mbm", "/3a.bmp"}, 12,
       CompileReport("out3.mbm", {"a.bmp"}, "Invalid bitmap mode specified.")},
      {"name read as a second digit", {{"4a.bmp", a}}, {"o.mbm", "/14a.bmp"}, 12,
       CompileReport("o.mbm", {"a.bmp"}, "Invalid bitmap mode specified.")},
      {"upper-case C", {{"a.bmp", a}}, {"o.mbm", "/C24a.bmp"}, 12,
       CompileReport("o.mbm", {"24a.bmp"}, "Invalid bitmap mode specified.")},
      {"32-bit colour", {{"a.bmp", a}}, {"o.mbm", "/c32a.bmp"}, 12,
       CompileReport("o.mbm", {"a.bmp"}, "Invalid bitmap mode specified.")},
      {"not a BMP", {{"notbmp.txt", text}}, {"out4.mbm", "/c24notbmp.txt"}, 4,
       CompileReport("out4.mbm", {"notbmp.txt"}, "Bad source file(s).")},
      {"truncated BMP", {{"t.bmp", truncated}}, {"o.mbm", "/c24t.bmp"}, 4,
       CompileReport("o.mbm", {"t.bmp"}, "Bad source file(s).")},
      {"file shorter than its size field", {{"t.bmp", size_field_too_big}}, {"o.mbm", "t.bmp"}, 4,
       CompileReport("o.mbm", {"t.bmp"}, "Bad source file(s).")},
      {"2-bit BMP", {{"t.bmp", two_bit}}, {"o.mbm", "t.bmp"}, 4,
       CompileReport("o.mbm", {"t.bmp"}, "Bad source file(s).")},
      {"JPEG inside a BMP", {{"j.bmp", jpeg_inside}}, {"out5.mbm", "/c8j.bmp"}, 9,
       CompileReport("out5.mbm", {"j.bmp"}, "Unknown source compression type.")},
      {"folder as source", {{"a.bmp", a}}, {"o.mbm", "/c24."}, 4,
       CompileReport("o.mbm", {"."}, "Bad source file(s).")},
      {"no sources", {}, {"/q", "out7.mbm"}, 7,
       CompileReport("out7.mbm", {}, "Number of sources/targets mismatch.")},
      {"missing folder for the output", {{"a.bmp", a}}, {"nodir/out8.mbm", "a.bmp"}, 5,
       CompileReport("nodir/out8.mbm", {"a.bmp"}, "Bad destination file(s).")},
      {"output is a folder", {{"a.bmp", a}}, {".", "a.bmp"}, 5,
       CompileReport(".", {"a.bmp"}, "Bad destination file(s).")},
      {"header in a missing folder", {{"a.bmp", a}}, {"/hnodir/x.mbg", "o.mbm", "a.bmp"}, 5,
       CompileReport("o.mbm", {"a.bmp"}, "Bad destination file(s).")},
      {"missing palette", {{"a.bmp", a}}, {"/pnopal.txt", "outp1.mbm", "/c8a.bmp"}, 6,
       CompileReport("outp1.mbm", {"/c8a.bmp"}, "Bad command file.")},
      {"short palette", {{"a.bmp", a}, {"short.pal", {'0', 'x', '1', ' ', '0', 'x', '2'}}},
       {"/pshort.pal", "outp2.mbm", "/c8a.bmp"}, 13,
       CompileReport("outp2.mbm", {"/c8a.bmp"}, "Bad palette file.")},
      {"ROM image", {{"a.bmp", a}}, {"/r", "rom.mbm", "a.bmp"}, 2,
       CompileReport("rom.mbm", {"a.bmp"}, "ROM image output (/r, /s) is not supported.")},
      {"missing command file", {}, {"out6.mbm"}, 6, std::string(kBanner) + "Bad command file.\n"},
      {"empty command file", {{"cmd.txt", {' ', '\n'}}}, {"cmd.txt"}, 6,
       std::string(kBanner) + "Bad command file.\n"},
      {"decompile: missing file", {}, {"/u", "none.mbm", "x.bmp"}, 3,
       std::string(kBanner) + "Decompiling...\nEpoc file: none.mbm\n\nBitmap file 1\t: x.bmp\n"
                              "File does not exist\n"},
      {"decompile: not an MBM", {{"a.bmp", a}}, {"/u", "a.bmp", "x.bmp"}, 4,
       std::string(kBanner) + "Decompiling...\nEpoc file: a.bmp\n\nBitmap file 1\t: x.bmp\n"
                              "Bad source file(s).\n"},
      {"decompile: more names than bitmaps", {{"w.mbm", Load(MbmData("w.mbm"))}},
       {"/u", "w.mbm", "d1.bmp", "d2.bmp", "d3.bmp"}, 7,
       std::string(kBanner) + "Decompiling...\nEpoc file: w.mbm\n\nBitmap file 1\t: d1.bmp\n"
                              "Bitmap file 2\t: d2.bmp\nBitmap file 3\t: d3.bmp\n"
                              "Number of sources/targets mismatch.\n"},
      {"decompile: no names", {{"w.mbm", Load(MbmData("w.mbm"))}}, {"/u", "w.mbm"}, 7,
       std::string(kBanner) + "Decompiling...\nEpoc file: w.mbm\n\nNumber of sources/targets mismatch.\n"},
      {"summary: not an MBM", {{"a.bmp", a}}, {"/v", "a.bmp"}, 4,
       std::string(kBanner) + "Bad source file(s).\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    for (const auto& [name, bytes] : c.files) Store(dir / name, bytes);
    // Taken after the case's own files are stored, so the comparison at the end finds just what
    // the run added or removed. It compares names; the next test looks at contents.
    const auto before = dir.Files();
    const auto r = Bmconv(dir.path(), c.args);
    EXPECT_EQ(r.code, c.code);
    // For /u the target list is expected even when the source is missing or is no MBM, so it has
    // to be printed before the source is judged.
    EXPECT_EQ(r.out, c.out);
    EXPECT_FALSE(r.err.empty()) << "a failure says why on the error stream";
    EXPECT_EQ(dir.Files(), before) << "nothing may be left behind";
  }
}

// The SDK tool empties the output before reading its sources; ours leaves
// an existing output as it was when a source fails.
TEST(BmconvCli, FailureLeavesAnExistingOutputUntouched) {
  ScratchDir dir;
  dir.Copy({"a.bmp"});
  const Bytes old = {'o', 'l', 'd'};
  Store(dir / "EidPic.mbm", old);
  // a.bmp is readable and only the second source is missing, so an output emptied at the start or
  // written source by source would show up here.
  EXPECT_EQ(Bmconv(dir.path(), {"EidPic.mbm", "/c24a.bmp", "/c24gone.bmp"}).code, 3);
  EXPECT_EQ(Load(dir / "EidPic.mbm"), old);
  // The listing is in byte order, which puts upper-case names first.
  EXPECT_EQ(dir.Files(), (std::vector<std::string>{"EidPic.mbm", "a.bmp"}));
  // Success replaces it.
  dir.Copy({"b.bmp"});
  EXPECT_EQ(Bmconv(dir.path(), {"EidPic.mbm", "/c24a.bmp", "/c24b.bmp"}).code, 0);
  // Equality with the reference also shows that nothing of the old content remains.
  EXPECT_EQ(Load(dir / "EidPic.mbm"), Load(MbmData("EidPic.mbm")));
}

TEST(BmconvCli, QuietCommandFileHeaderAndRepack) {
  ScratchDir dir;
  dir.Copy({"a.bmp", "b.bmp", "EidPic.mbm"});

  // /q: nothing on success.
  auto r = Bmconv(dir.path(), {"/Q", "q.mbm", "/c24a.bmp", "/c24b.bmp"});
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out, "");
  // The output's name leaves no trace in the file: q.mbm has the bytes of the reference
  // EidPic.mbm.
  EXPECT_EQ(Load(dir / "q.mbm"), Load(MbmData("EidPic.mbm")));

  // A command file: comments, new lines, Ctrl-Z.
  const std::string cmd = "// the export's banner pair\r\ncmd.mbm  /c24a.bmp // first\n\t/c24b.bmp\x1A\n";
  // Without the comments this leaves three words: cmd.mbm, /c24a.bmp and /c24b.bmp. They are
  // separated by spaces, a tab and both kinds of line end, and Ctrl-Z follows the last name
  // directly, so it must end the text rather than become part of the name.
  Store(dir / "cmdfile.txt", Bytes(cmd.begin(), cmd.end()));
  r = Bmconv(dir.path(), {"cmdfile.txt"});
  EXPECT_EQ(r.code, 0) << r.err;
  // Report and bytes are the same as if the words had been typed on the command line.
  EXPECT_EQ(r.out, CompileReport("cmd.mbm", {"a.bmp", "b.bmp"}, "Success."));
  EXPECT_EQ(Load(dir / "cmd.mbm"), Load(MbmData("EidPic.mbm")));

  // /h: the enum header, named after the output and the sources.
  r = Bmconv(dir.path(), {"/hEidPic.mbg", "out10.mbm", "/c24a.bmp", "/c24b.bmp"});
  EXPECT_EQ(r.code, 0) << r.err;
  const Bytes mbg = Load(dir / "EidPic.mbg");
  // The first line carries the header's own name, but the identifiers come from the output and the
  // sources, each with its first letter raised: out10.mbm and a.bmp make EMbmOut10A. Enumerators
  // follow the order of the sources, and the last one has no comma.
  EXPECT_EQ(std::string(mbg.begin(), mbg.end()),
            "// EidPic.mbg\n// Generated by BitmapCompiler\n//\n\n"
            "enum TMbmOut10\n\t{\n\tEMbmOut10A,\n\tEMbmOut10B\n\t};\n");

  // /m: the bitmaps of another file, stored again (here without compression).
  r = Bmconv(dir.path(), {"/n", "repack.mbm", "/mEidPic.mbm"});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, CompileReport("repack.mbm", {"EidPic.mbm"}, "Success."));
  // Repacking must give the same bytes as compiling the original BMPs with /n, so the stored depth
  // is kept although /m names none.
  EXPECT_EQ(Load(dir / "repack.mbm"), Load(MbmData("EidPic_n.mbm")));
}

// A user palette for /c8: 256 numbers 0x00BBGGRR; here all black but entry
// 200, pure red, which is then nearest to red and to white.
TEST(BmconvCli, UserPaletteForEightBitColour) {
  ScratchDir dir;
  std::string pal;
  // Entries end in a space or a new line, so both have to work as separators.
  for (int i = 0; i < 256; ++i) pal += i == 200 ? "0x000000FF\n" : "0x00000000 ";
  Store(dir / "p.pal", Bytes(pal.begin(), pal.end()));
  Image img = Image::Make(3, 1);
  img.At(0, 0) = Rgb(255, 0, 0);
  img.At(1, 0) = kBlack;
  img.At(2, 0) = kWhite;
  Error e;
  ASSERT_TRUE(SaveBmp24(dir / "p.bmp", img, &e)) << e.message;
  // Each option runs straight into its file name: /pp.pal is /p with p.pal, and /c8p.bmp is depth
  // 8 with p.bmp. /n keeps the stored data as plain palette indices, which the last check can read
  // directly.
  ASSERT_EQ(Bmconv(dir.path(), {"/q", "/pp.pal", "/n", "p.mbm", "/c8p.bmp"}).code, 0);
  std::vector<MbmBitmap> bitmaps;
  std::string why;
  // Stops the test on failure, since the next line indexes the first bitmap.
  ASSERT_TRUE(ReadMbm(Load(dir / "p.mbm"), &bitmaps, &why)) << why;
  // Red is entry 200 exactly. Black matches 255 entries and takes the first, 0. White is nearer to
  // red than to black: two channels are off by 255 instead of three. The final 0xFF pads the
  // 3-byte row to 4 bytes.
  EXPECT_EQ(bitmaps[0].data, (Bytes{200, 0, 200, 0xFF}));
}

// Absolute POSIX paths start with "/" like options; a path to an existing
// file, or into an existing folder, is a file.
TEST(BmconvCli, AbsolutePathsAreFiles) {
  ScratchDir dir;
  dir.Copy({"a.bmp", "b.bmp"});
  // This file does not exist yet, so only its existing folder marks the argument as a path and not
  // an option.
  const std::string out = dir / "abs.mbm";
  // Covers an absolute path behind a depth prefix as well as a bare one. The empty folder argument
  // leaves the full paths to stand on their own.
  const auto r = Bmconv("", {out, "/c24" + (dir / "b.bmp"), dir / "a.bmp"});
  EXPECT_EQ(r.code, 0) << r.out << r.err;
  // The reference w.mbm has the same sources in the same order: b.bmp in 24-bit colour, then a.bmp
  // at the default depth.
  EXPECT_EQ(Load(out), Load(MbmData("w.mbm")));
  // Also as the /u source and targets.
  EXPECT_EQ(Bmconv("", {"/u", out, dir / "u1.bmp"}).code, 0);
  EXPECT_EQ(Load(dir / "u1.bmp"), Load(MbmData("w_u1.bmp")));
}

// The built program: exit code of the process, the SDK tool's text on
// standard output, our reasons on standard error only.
TEST(BmconvCli, TheProgram) {
  ScratchDir dir;
  dir.Copy({"a.bmp", "b.bmp"});
  const std::string exe = BuiltProgram("bmconv");
  // Runs in the scratch folder, where the relative names below are found.
  auto run = [&](const std::vector<std::string>& args) { return RunTool(exe, args, dir.path()); };

  ToolRun r = run({"EidPic.mbm", "/c24a.bmp", "/c24b.bmp"});
  // Fatal, because the remaining checks mean little if the program did not run to its normal end.
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, CompileReport("EidPic.mbm", {"a.bmp", "b.bmp"}, "Success."));
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(Load(dir / "EidPic.mbm"), Load(MbmData("EidPic.mbm")));

  r = run({"x.mbm", "/c24a.bmp", "missing.bmp"});
  ASSERT_EQ(r.exit_code, 3);
  EXPECT_EQ(r.out, CompileReport("x.mbm", {"a.bmp", "missing.bmp"}, "File does not exist"));
  // The reason names the file and stays off standard output, where the exact comparison above
  // would fail on extra text.
  EXPECT_NE(r.err.find("Couldn't read 'missing.bmp'"), std::string::npos) << r.err;

  r = run({});
  // Running without arguments is a request for help, not an error: exit code 0, with the usage on
  // standard output.
  ASSERT_EQ(r.exit_code, 0);
  EXPECT_NE(r.out.find("Usage:"), std::string::npos);
}

}  // namespace
}  // namespace sz
