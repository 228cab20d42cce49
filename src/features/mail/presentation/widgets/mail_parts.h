#pragma once

#include <qcoro/qcorotask.h>

#include <QColor>
#include <QPointer>
#include <QWidget>
#include <exception>
#include <functional>
#include <optional>

#include "core/di/provider_container.h"
#include "features/mail/domain/mail_view.h"

class QScrollArea;
class QVBoxLayout;
class StyledText;

// What the body area shows for a message with text: (html, images allowed, a link tapped, paper)
// -> the view. The default opens the body in the browser and has no use for links.
using MailBodyBuilder = std::function<QWidget*(
    const QString& html, bool images, std::function<void(const QString&)> onLink, QColor paper)>;
extern const Provider<MailBodyBuilder> mailBodyProvider;

// The paper as the page's CSS wants it: "#" and six lower-case hex digits, no alpha.
QString cssColor(const QColor& color);

// The body's place in the app: a note and "Open email", which writes the filtered page anew on
// each tap (so images turned on are in it) and opens it in the browser.
class MailBodyInBrowser final : public QWidget {
  Q_OBJECT
 public:
  static constexpr auto kFailedText = "Couldn’t open the email.";

  MailBodyInBrowser(ProviderContainer& container, QString html, bool images, QColor paper,
                    QWidget* parent = nullptr);
  QCoro::Task<> open();

 private:
  ProviderContainer& container_;
  QString html_;
  bool images_;
  QColor paper_;
};

// The subject, the sender with the address and the date, the recipients and, when the thread
// has earlier messages, the chip that lists them.
class MailHeader final : public QWidget {
  Q_OBJECT
 public:
  MailHeader(ProviderContainer& container, const MailView& mail, QWidget* parent = nullptr);

 signals:
  void threadRequested();
};

// "Images are off, so the sender can't see you opened this." with "Show images".
class MailImagesNote final : public QWidget {
  Q_OBJECT
 public:
  explicit MailImagesNote(QWidget* parent = nullptr);

 signals:
  void showImages();

 protected:
  void paintEvent(QPaintEvent*) override;
};

// The card: the header part (at most half the card, scrolling on its own), a hairline, and the
// body. The card's own colour is the body's ground: a body that draws the mail's page inside the
// app lays its paper over it; the body that sends the page to the browser shows a note on it.
class MailCard final : public QWidget {
  Q_OBJECT
 public:
  MailCard(QWidget* top, QWidget* body, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;

 private:
  QScrollArea* top_;
  QWidget* divider_;
  QWidget* body_;
};

// An attachment too large to download here.
bool isMailFileTooLarge(const MailFile& file);
// "name · 3.3 MB", "name · too large", or the name alone without a size.
QString mailFileLabel(const MailFile& file);

// The attachments in one scrolling row; a tap downloads the file and offers to save it.
class MailFiles final : public QWidget {
  Q_OBJECT
 public:
  static constexpr auto kFailedText = "Couldn't open this file";
  static constexpr int kChipMaxWidth = 240;

  MailFiles(ProviderContainer& container, MailView mail, QWidget* parent = nullptr);
  QCoro::Task<> open(MailFile file);

 private:
  ProviderContainer& container_;
  MailView mail_;
};

// The other messages of the thread; a row closes the sheet with the message to open.
class MailThreadSheet final : public QWidget {
  Q_OBJECT
 public:
  MailThreadSheet(ProviderContainer& container, MailView mail, QWidget* parent = nullptr);

 signals:
  void chosen(const MailView& mail);

 private:
  void render();

  ProviderContainer& container_;
  MailView mail_;
  QVBoxLayout* column_;
  QWidget* body_ = nullptr;
  Subscription sub_;
};

// How a refused open is answered: the service's code, whether a retry is offered and whether
// the pill links Gmail (else it opens the message in Gmail on the web).
struct MailRefusal {
  std::optional<QString> code;
  bool retry = false;
  bool linkGmail = false;
  bool operator==(const MailRefusal&) const = default;
};
MailRefusal mailRefusal(const std::exception_ptr& error);
// The message in Gmail on the web: "https://mail.google.com/mail/", "?authuser=" and the mailbox
// when there is one, "#all/" and the id as it is.
QString gmailWebAddress(const QString& id, const std::optional<QString>& mailbox);

// Why the message cannot be shown, with a retry when trying again may help and the way on.
class MailRefused final : public QWidget {
  Q_OBJECT
 public:
  MailRefused(const std::exception_ptr& error, std::function<void()> retry,
              std::function<void()> linkGmail, std::function<void()> openInGmail,
              QWidget* parent = nullptr);
};
