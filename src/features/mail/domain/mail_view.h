#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

#include "core/utils/json_types.h"

// One attachment of a message.
struct MailFile {
  QString id;
  QString name;
  std::optional<QString> mime;
  std::optional<qint64> size;  // a JSON number, truncated; anything else is none

  static MailFile fromJson(const Json& object);
  bool operator==(const MailFile&) const = default;
};

// One e-mail as the service prepared it.
struct MailView {
  QString id;
  QString threadId;
  QString mailbox;  // the linked account the message belongs to
  QString from;
  QString to;
  QString cc;
  QString subject;
  QString html;  // empty without text or when the body was withheld
  std::optional<QDateTime> at;
  int remoteImages = 0;
  bool tooLarge = false;
  QList<MailFile> files;

  // Never fails: missing texts are empty, a missing "files" is none.
  static MailView fromJson(const Json& object);

  QString senderName() const;
  // The address in angle brackets at the end of "from"; else the trimmed "from" when it holds an
  // "@"; else empty.
  QString senderAddress() const;
  // The message is not the first of its thread.
  bool hasEarlier() const;
  bool operator==(const MailView&) const = default;
};

// The reply of opening a message. Cards that came with it are not kept.
struct MailOpened {
  MailView mail;

  // Throws the format error when "mail" is not an object.
  static MailOpened fromJson(const Json& object);
  bool operator==(const MailOpened&) const = default;
};

// Larger attachments are never downloaded.
inline constexpr qint64 kMailFileMaxBytes = 20 * 1024 * 1024;

// The trimmed subject, or "(no subject)".
QString mailTitle(const QString& subject);
// A display address without its trailing "<address>" and without double quotes; the trimmed input
// when nothing would be left.
QString nameOf(const QString& display);
// "" for none or nothing; "3.3 MB" from 1 MiB up (one decimal, halves up); else whole KB rounded
// up.
QString fileSize(std::optional<qint64> bytes);
// The name an attachment is kept under: 12 hex digits of the key's SHA-1, "-", and the file name
// without path separators, cut from its front to 200 UTF-8 bytes so its end and extension stay.
QString mailTempName(const QString& key, const QString& fileName);
// A fixed 32-bit hash of the text's UTF-8 (FNV-1a): the same text has the same value on every
// run.
quint32 stableHash32(const QString& text);
