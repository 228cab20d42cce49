#pragma once

#include <qcoro/qcorotask.h>

#include <QImage>
#include <QList>
#include <QWidget>
#include <functional>

#include "core/design/design_utils.h"
#include "records/upi_request.h"

class QBoxLayout;
class QHBoxLayout;
class QScrollArea;
class QVBoxLayout;
class StyledText;
class UpiQr;

// An app's logo on a small white rounded square: its image from the assets, else its monogram;
// a bank building for the generic entry.
class UpiAppLogo : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kSide = 40;

  explicit UpiAppLogo(UpiApp app, QWidget* parent = nullptr);
  // The asset of an app's logo ("assets/upi/<name>.png" in the resources).
  static QString assetOf(UpiApp app);
  bool showsMonogram() const { return app_ != UpiApp::other && image_.isNull(); }
  // The monogram's fill, text colour and text, and the typeface its script needs when the
  // application's own has none of its letters.
  struct Monogram {
    QColor fill;
    QColor ink;
    QString text;
    QString family = {};
  };
  static Monogram monogramOf(UpiApp app);
  // The monogram's font before it is scaled down to fit.
  static QFont monogramFont(const Monogram& monogram);

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  UpiApp app_;
  QImage image_;
};

// One app to pay with: its logo, its label, and "UPI"; without a tap action it is disabled.
class UpiAppTile : public Tappable {
  Q_OBJECT
 public:
  UpiAppTile(UpiApp app, std::function<void()> onTap, QWidget* parent = nullptr);
  static QString keyFor(UpiApp app);
  UpiApp app() const { return app_; }
  void setOnTap(std::function<void()> onTap);
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  UpiApp app_;
  std::function<void()> onTap_;
};

// Paying a UPI link: its QR code for another phone, what is paid to whom, and the apps of this
// device that can open it. It never pays and reports nothing; the user tells the card.
class UpiPayBlock : public QWidget {
  Q_OBJECT
 public:
  // At least this wide, the code stands beside the words.
  static constexpr int kSideBySide = 290;
  static constexpr int kQrSize = 116;

  explicit UpiPayBlock(UpiRequest request, QWidget* parent = nullptr);

  // A request with another link asks the apps again; the same link changes nothing.
  void setRequest(UpiRequest request);
  const QList<UpiApp>& shownApps() const { return shown_; }
  bool busy() const { return busy_; }
  bool sideBySide() const;

 protected:
  void resizeEvent(QResizeEvent*) override;
  void showEvent(QShowEvent*) override;

 private:
  QCoro::Task<> findInstalled(UpiRequest request);
  QCoro::Task<> pay(UpiApp app);
  void buildWords();
  void buildApps();
  void applyBusy();
  void placeCode(int width);

  UpiRequest request_;
  QList<UpiApp> shown_;
  bool busy_ = false;
  bool probed_ = false;
  QBoxLayout* top_;
  UpiQr* qr_ = nullptr;
  QWidget* words_ = nullptr;
  QVBoxLayout* wordsColumn_ = nullptr;
  QWidget* apps_ = nullptr;
  QVBoxLayout* column_;
};
