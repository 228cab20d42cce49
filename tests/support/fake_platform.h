#pragma once

#include <qcoro/qcorotask.h>

#include <QList>
#include <QStringList>
#include <optional>
#include <stdexcept>

#include "core/network/connectivity.h"
#include "core/platform/app_lifecycle.h"
#include "core/platform/clipboard.h"
#include "core/platform/url_launcher.h"

// The clipboard's text, kept in memory; either way can be made to fail.
class FakeClipboard final : public Clipboard {
 public:
  QCoro::Task<> setText(QString value) override {
    if (refuseWrites) throw std::runtime_error("the clipboard is busy");
    content = value;
    ++writes;
    co_return;
  }
  QCoro::Task<QString> text() override {
    if (refuseReads) throw std::runtime_error("the clipboard is locked");
    co_return content.value_or(QString());
  }
  std::optional<QString> content;
  int writes = 0;
  bool refuseWrites = false;
  bool refuseReads = false;
};

// The application's lifecycle, moved by the test.
class FakeLifecycle final : public AppLifecycle {
  Q_OBJECT
 public:
  AppLifecycleState state() const override { return state_; }
  void move(AppLifecycleState next) {
    state_ = next;
    emit stateChanged(next);
  }

 private:
  AppLifecycleState state_ = AppLifecycleState::resumed;
};

// The device's network links, changed by the test.
class FakeConnectivity final : public ConnectivityGateway {
  Q_OBJECT
 public:
  explicit FakeConnectivity(QList<LinkKind> initial = {LinkKind::ethernet})
      : links(std::move(initial)) {}

  QList<LinkKind> links;
  QCoro::Task<QList<LinkKind>> check() override {
    QList<LinkKind> answer = links;
    co_return answer;
  }
  void change(QList<LinkKind> next) {
    links = next;
    emit changed(next);
  }
};

// Opens nothing; remembers the files it was asked to open.
class OpenedFilesLauncher : public UrlLauncher {
 public:
  QStringList opened;
  bool answer = true;
  QCoro::Task<bool> launch(QUrl, LaunchMode) override { co_return false; }
  QCoro::Task<bool> openFile(QString path) override {
    opened.append(path);
    co_return answer;
  }
};
