#pragma once

#include <QByteArray>
#include <QString>
#include <chrono>
#include <optional>

// The word-processing, slide and spreadsheet types of the Office formats we accept.
inline constexpr auto kWordMime =
    "application/vnd.openxmlformats-officedocument.wordprocessingml.document";
inline constexpr auto kPowerPointMime =
    "application/vnd.openxmlformats-officedocument.presentationml.presentation";
inline constexpr auto kExcelMime =
    "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet";

// What an attachment may be, and the sentences that say so.
namespace MediaRules {

inline constexpr int kMaxAttachments = 4;
inline constexpr qint64 kMaxBytes = 20 * 1024 * 1024;

inline constexpr auto kTooManyText = "You can attach up to 4 files.";
inline constexpr auto kTooLargeText = "That file is over 20 MB. Pick a smaller one.";
inline constexpr auto kWrongKindText =
    "Attach a photo, PDF, Word, PowerPoint, Excel, CSV or text file, up to 20 MB.";
inline constexpr auto kOldOfficeText =
    "That's an old Office file. Save it as .docx, .pptx or .xlsx and attach it again.";
inline constexpr auto kTooManyUploadsText = "Too many uploads. Wait a moment and try again.";
inline constexpr auto kUploadFailedText = "That file didn't upload. Tap it to try again.";

// The accepted type of the content, judged by its first bytes and, for containers and text, by
// the name's extension; nothing when the kind is not accepted. Reads at most 4096 bytes.
std::optional<QString> sniffMime(const QByteArray& content, const QString& fileName);
// Starts with the compound-document signature of the old Office formats.
bool isOldOffice(const QByteArray& content);
bool isDocument(const QString& mime);
// 30 s plus 10 s for every started mebibyte.
std::chrono::milliseconds transferDeadline(qint64 byteCount);

// The first bytes a kind check needs: enough for every signature and the text test.
inline constexpr qint64 kSniffBytes = 4096;

}  // namespace MediaRules
