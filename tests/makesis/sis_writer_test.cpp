// The writer's code block beyond what the golden files show: a file shipped
// more than once is compressed once, and only identical files share a stream.
#include "tests/makesis/sis_test_util.h"

namespace sz::sistest {
namespace {

PkgLine FileLine(const Bytes& data, const std::u16string& destination) {
  PkgLine l;
  l.kind = PkgLineKind::kFile;
  l.file_type = kFileStandard;
  l.stored_source = u"src";
  l.destination = destination;
  l.data = {data};
  return l;
}

// Equal sizes, different bytes: each must come out as it went in, while the
// repeats of one file share its stream.
TEST(SisWriter, RepeatedFilesShareAStreamAndOnlyThey) {
  Bytes a(5000), b(5000);
  for (std::size_t i = 0; i < a.size(); ++i) a[i] = b[i] = static_cast<std::uint8_t>(i * 7 / 3);
  b.back() ^= 1;
  Package pkg;
  pkg.languages = {1};
  pkg.names = {u"Twins"};
  pkg.uid = 0x10000001;
  // Stored last line first: a, b, a, a.
  pkg.lines = {FileLine(a, u"c:\\4"), FileLine(a, u"c:\\3"), FileLine(b, u"c:\\2"),
               FileLine(a, u"c:\\1")};
  Bytes file;
  std::string why;
  ASSERT_TRUE(EncodeSis(pkg, &file, &why)) << why;
  SisContents sis;
  ASSERT_TRUE(ReadSis(file, &sis, &why)) << why;
  EXPECT_TRUE(sis.crc_ok);
  ASSERT_EQ(sis.records.size(), 4u);
  const Bytes* expect[] = {&a, &b, &a, &a};
  for (std::size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    ASSERT_EQ(sis.records[i].blobs.size(), 1u);
    EXPECT_TRUE(sis.records[i].blobs[0].data == *expect[i]);
  }
  const auto& first = sis.records[0].blobs[0];
  EXPECT_FALSE(sis.records[1].blobs[0].stored == first.stored);
  EXPECT_TRUE(sis.records[2].blobs[0].stored == first.stored);
  EXPECT_TRUE(sis.records[3].blobs[0].stored == first.stored);
  // Each copy has its own place: the blobs follow one another.
  for (std::size_t i = 1; i < 4; ++i) {
    const auto& prev = sis.records[i - 1].blobs[0];
    EXPECT_EQ(sis.records[i].blobs[0].pointer, prev.pointer + prev.stored_length);
  }
  EXPECT_EQ(sis.records[3].blobs[0].pointer + sis.records[3].blobs[0].stored_length, file.size());
}

}  // namespace
}  // namespace sz::sistest
