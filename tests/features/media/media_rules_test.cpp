// The kind of an attachment from its first bytes and name, the limits' deadlines, and the names
// and captions a file shows under.
#include "features/media/domain/media_rules.h"

#include <gtest/gtest.h>

#include <limits>

#include "features/media/domain/file_kind.h"
#include "records/media_ref.h"

namespace {

// Checks the pure rules of the media domain by value, with no service, widgets or clock. Small
// builders make byte strings with exact signatures, and a parameterised test feeds them with a
// file name to sniffMime, where no value means the kind is refused. The remaining tests use tables
// and single calls for deadlines, labels, sizes and captions, and for reading references from JSON
// that may be malformed.
QByteArray bytesOf(std::initializer_list<int> values) {
  QByteArray out;
  for (int v : values) out.append(char(v));
  return out;
}

const QByteArray kPdf = QByteArray("%PDF-1.7\n");
const QByteArray kZip = bytesOf({0x50, 0x4B, 0x03, 0x04, 0, 0});
// The signature is the first eight bytes; the ninth stands for the content after it.
const QByteArray kCompound = bytesOf({0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1, 0});

// Text of at + 10 letters with a single zero byte at the given index, so the zero is never the
// last byte.
QByteArray textWithZeroAt(qsizetype at) {
  QByteArray out(at + 10, 'a');
  out[at] = '\0';
  return out;
}

// An empty mime means that the content is expected to be refused.
struct SniffCase {
  const char* what;
  QByteArray content;
  QString name;
  std::optional<QString> mime;
};

// GoogleTest finds this by its name and signature and prints the case's label instead of the raw
// bytes of the struct.
void PrintTo(const SniffCase& c, std::ostream* os) { *os << c.what; }

class SniffMime : public ::testing::TestWithParam<SniffCase> {};

TEST_P(SniffMime, JudgesContentBeforeName) {
  const SniffCase& c = GetParam();
  EXPECT_EQ(MediaRules::sniffMime(c.content, c.name), c.mime) << c.what;
}

// The two zero byte cases mark how far the text check looks: index 4095 refuses the file and 4096
// does not, so 4096 bytes are examined. A ZIP or compound signature needs an Office extension to
// be accepted, while a PDF signature wins over a ".txt" name. Plain text has no signature, so its
// name must have a known text extension, even when the file is empty.
INSTANTIATE_TEST_SUITE_P(
    Cases, SniffMime,
    ::testing::Values(
        SniffCase{"3-byte JPEG", bytesOf({0xFF, 0xD8, 0xFF}), "a", QStringLiteral("image/jpeg")},
        SniffCase{"2 bytes of a JPEG", bytesOf({0xFF, 0xD8}), "a.jpg", std::nullopt},
        SniffCase{"PNG", bytesOf({0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A}), "x.txt",
                  QStringLiteral("image/png")},
        SniffCase{"WebP", QByteArray("RIFF\x10\0\0\0WEBPVP8 ", 16), "p",
                  QStringLiteral("image/webp")},
        SniffCase{"RIFF that is not WebP", QByteArray("RIFF\x10\0\0\0WAVEfmt ", 16), "a.webp",
                  std::nullopt},
        SniffCase{"PDF named as text", kPdf, "report.PDF.txt", QStringLiteral("application/pdf")},
        SniffCase{"text without extension", "hello", "notes", std::nullopt},
        SniffCase{"markdown", "hello", "notes.md", QStringLiteral("text/plain")},
        SniffCase{"CSV in capitals", "a,b\n1,2\n", "data.CSV", QStringLiteral("text/csv")},
        SniffCase{"log", "x", "run.log", QStringLiteral("text/plain")},
        SniffCase{"empty text file", "", "empty.txt", QStringLiteral("text/plain")},
        SniffCase{"empty file with no text name", "", "empty.bin", std::nullopt},
        SniffCase{"zero byte at 4095", textWithZeroAt(4095), "a.txt", std::nullopt},
        SniffCase{"zero byte at 4096", textWithZeroAt(4096), "a.txt", QStringLiteral("text/plain")},
        SniffCase{"ZIP archive", kZip, "photos.zip", std::nullopt},
        SniffCase{"ZIP named as slides", kZip, "deck.pptx", QString::fromLatin1(kPowerPointMime)},
        SniffCase{"ZIP named as sheet", kZip, "a.XLSX", QString::fromLatin1(kExcelMime)},
        SniffCase{"old Word file", kCompound, "old.doc", std::nullopt},
        SniffCase{"compound file named docx", kCompound, "locked.docx",
                  QString::fromLatin1(kWordMime)},
        SniffCase{"ZIP named as text", kZip, "a.txt", std::nullopt},
        SniffCase{"GIF", QByteArray("GIF89a"), "a.gif", std::nullopt}));

TEST(MediaRules, OldOfficeIsTheCompoundDocumentSignature) {
  EXPECT_TRUE(MediaRules::isOldOffice(kCompound));
  EXPECT_FALSE(MediaRules::isOldOffice(kZip));
  // Seven bytes are one short of the signature, so a truncated head does not count.
  EXPECT_FALSE(MediaRules::isOldOffice(kCompound.left(7)));
}

TEST(MediaRules, TransferDeadlineGrowsByStartedMebibyte) {
  using namespace std::chrono_literals;
  // The deadline is 30 s plus 10 s for each mebibyte begun: 1048577 bytes begin a second one and
  // get 30 + 20 = 50 s. The largest accepted size, 20 MiB, gets 30 + 200 = 230 s.
  const std::pair<qint64, std::chrono::milliseconds> cases[] = {
      {0, 30s},
      {1, 40s},
      {1048576, 40s},
      {1048577, 50s},
      {3 * 1048576, 60s},
      {20971520, 230s},
      // A size from outside is taken no larger than the largest accepted file, and no smaller
      // than nothing: never a deadline of months, nor a negative one.
      {20971521, 230s},
      {qint64(1) << 40, 230s},
      {std::numeric_limits<qint64>::max(), 230s},
      {-1, 30s},
      {std::numeric_limits<qint64>::min(), 30s}};
  for (const auto& [bytes, deadline] : cases)
    EXPECT_EQ(MediaRules::transferDeadline(bytes), deadline) << bytes;
}

TEST(FileKind, LabelsSizesAndCaptions) {
  EXPECT_EQ(FileKind::label("image/heic"), "Photo");
  EXPECT_EQ(FileKind::label(kWordMime), "Word");
  EXPECT_EQ(FileKind::label("text/csv"), "CSV");
  EXPECT_EQ(FileKind::label("application/zip"), "File");
  // Kilobytes are rounded to whole numbers, so 1536 bytes show as 2 KB and one byte under a
  // mebibyte as 1024 KB. Megabytes keep one decimal below ten and none above, so 10.5 shows as 11
  // MB. An unknown size of 0 gives no text.
  const std::pair<qint64, const char*> sizes[] = {{0, ""},
                                                  {1, "1 KB"},
                                                  {1536, "2 KB"},
                                                  {1048575, "1024 KB"},
                                                  {1048576, "1.0 MB"},
                                                  {9961472, "9.5 MB"},
                                                  {12 * 1048576, "12 MB"},
                                                  {10 * 1048576 + 524288, "11 MB"}};
  for (const auto& [bytes, text] : sizes) EXPECT_EQ(FileKind::size(bytes), text) << bytes;
  EXPECT_EQ(FileKind::caption("application/pdf", 240 * 1024), "PDF · 240 KB");
  // With no size, the caption is the label alone, without the separating dot.
  EXPECT_EQ(FileKind::caption("image/png", 0), "Photo");
  EXPECT_EQ(FileKind::caption("text/csv", 0), "CSV");
  EXPECT_EQ(FileKind::caption("application/zip", 2048), "File · 2 KB");
  EXPECT_EQ(FileKind::tempName("m1", "a/b:c\\d.pdf"), "m1-a_b_c_d.pdf");
  EXPECT_EQ(FileKind::tempName("m1", ""), "m1-file");
}

TEST(MediaRef, ListSkipsWhatIsNotAReference) {
  // Only the first element survives: 5 is no object, the second object's id is empty and the last
  // has none.
  const auto list =
      MediaRef::listOf(Json::parse(R"([{"id":"m1"}, 5, {"id":""}, {"name":"x.png"}])"));
  ASSERT_EQ(list.size(), 1);
  EXPECT_EQ(list[0], (MediaRef{"m1", "", "", 0, 0, 0}));
  // Anything other than an array gives an empty list, even an object that would be a valid
  // reference by itself.
  EXPECT_TRUE(MediaRef::listOf(Json::parse(R"({"id":"m1"})")).isEmpty());
  EXPECT_TRUE(MediaRef::listOf(Json("m1")).isEmpty());
  const MediaRef read =
      MediaRef::fromJson(Json::parse(R"({"id":"m2","width":"640","bytes":12.9})"));
  // A number sent as a string is accepted, and the fraction of 12.9 is dropped, not rounded up.
  EXPECT_EQ(read.width, 640);
  EXPECT_EQ(read.bytes, 12);
  EXPECT_EQ(MediaRef::fromJson(read.toJson()), read);
  // Compared as text, so the key order is fixed as well, and empty or zero fields are written out.
  EXPECT_EQ(read.toJson().dump(),
            R"({"id":"m2","name":"","mime":"","width":640,"height":0,"bytes":12})");
}

}  // namespace
