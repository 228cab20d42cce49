#pragma once

#include <QString>

// The names and captions a file shows under.
namespace FileKind {

// "Photo", "PDF", "Word", "PowerPoint", "Excel", "CSV", "Text", or "File" for anything else.
QString label(const QString& mime);
// "240 KB", "1.0 MB", "12 MB"; empty below one byte.
QString size(qint64 byteCount);
// The label and the size joined by " · ", an empty size left out.
QString caption(const QString& mime, qint64 byteCount);
// The service id, "-" and the name with path separators and ":" replaced by "_" ("-file" for
// no name). A display form only: files on disk are named by PrivateFiles::nameFor.
QString tempName(const QString& id, const QString& name);
// The usual file extension of an accepted type, without the dot; empty for any other type.
QString extensionFor(const QString& mime);

}  // namespace FileKind
