/*
 * Pins how build values and flavour names turn into a flavour, an error message, a backend address
 * and a short label. The same reading of names runs through the tests: surrounding spaces and
 * letter case don't matter, and blank counts as not given. The flavour and the BRIVO_ENV value are
 * passed in separately, so several cases set them against each other to show which one decides.
 */
#include "core/config/app_config.h"

#include <gtest/gtest.h>

namespace {
// The third build value stays empty, so no case here depends on it.
AppConfig::BuildValues values(const char* env, bool release = false) {
  return {QString::fromUtf8(env), release, {}};
}
}  // namespace

TEST(AppConfig, ResolvesTheFlavour) {
  struct Case {
    const char* first;
    const char* second;
    Flavor flavor;
  };
  // The first name that isn't blank decides, and the second is read only when the first is blank.
  // " Prod " beats "stage", while "  " lets "STAGE" through. With both blank the answer is prod.
  const Case cases[] = {{"", "prod", Flavor::prod},        {"", "", Flavor::prod},
                        {" Prod ", "stage", Flavor::prod}, {"staging", "prod", Flavor::stage},
                        {"", " dev", Flavor::stage},       {"  ", "STAGE", Flavor::stage}};
  for (const auto& c : cases)
    EXPECT_EQ(resolveFlavor(c.first, c.second), c.flavor) << c.first << "/" << c.second;
  EXPECT_EQ(toString(Flavor::stage), "Flavor.stage");
}

TEST(AppConfig, ChecksTheConfiguration) {
  struct Case {
    Flavor flavor;
    const char* env;
    bool release;
    std::optional<QString> error;
  };
  const QString localRefusal =
      "This build of Brivo was made with BRIVO_ENV=local, which points at a backend on the build "
      "machine that a phone can't reach. Rebuild without it to use the stage API, or with "
      "-DAPI_BASE_URL=https://<the Brivo API>.";
  // The local environment is refused only in a release build, whatever else is right. A stage
  // flavour built for prod is refused even in a debug build. An unknown name such as "qa" passes.
  const Case cases[] = {
      {Flavor::prod, "local", true, localRefusal},
      {Flavor::prod, "local", false, std::nullopt},
      {Flavor::stage, "prod", false,
       QString("This build of Brivo is the stage flavor but was made with BRIVO_ENV=prod. "
               "Rebuild with --flavor prod, or without BRIVO_ENV.")},
      {Flavor::prod, "  PROD ", true, std::nullopt},
      {Flavor::prod, "", true, std::nullopt},
      {Flavor::stage, "qa", true, std::nullopt},
      {Flavor::stage, "stage", true, std::nullopt},
  };
  for (const auto& c : cases)
    EXPECT_EQ(AppConfig::configError(c.flavor, values(c.env, c.release)), c.error) << c.env;
}

TEST(AppConfig, ResolvesBaseAddressesAndLabels) {
  EXPECT_EQ(AppConfig::resolveBaseUrl("prod", values("")), AppConfig::prodBaseUrl());
  EXPECT_EQ(AppConfig::resolveBaseUrl(" Stage", values("")), AppConfig::stageBaseUrl());
  // A name that isn't known resolves to the stage address, not to prod.
  EXPECT_EQ(AppConfig::resolveBaseUrl("qa", values("")), AppConfig::stageBaseUrl());
  EXPECT_EQ(AppConfig::resolveBaseUrl("local", values("local")), "http://localhost:8787");
  // The same local request that gave localhost above throws once the build is a release.
  EXPECT_THROW(AppConfig::resolveBaseUrl("local", values("local", true)), std::logic_error);
  // Only local overrides the flavour here: a stage flavour built with "prod" still answers stage.
  EXPECT_EQ(AppConfig::envFor(Flavor::stage, values(" LOCAL ")), "local");
  EXPECT_EQ(AppConfig::envFor(Flavor::stage, values("prod")), "stage");

  EXPECT_EQ(AppConfig::labelFor(AppConfig::prodBaseUrl()), "prod");
  EXPECT_EQ(AppConfig::labelFor(AppConfig::stageBaseUrl()), "stage");
  EXPECT_EQ(AppConfig::labelFor("http://127.0.0.1:9999/x"), "local");
  EXPECT_EQ(AppConfig::labelFor("http://10.0.2.2"), "local");
  EXPECT_EQ(AppConfig::labelFor("https://api.example.org/api"), "api.example.org");
  // Text without a host comes back whole, so a label is never empty for it.
  EXPECT_EQ(AppConfig::labelFor("no host here"), "no host here");
}

TEST(AppConfig, FirebaseOptionsFollowTheFlavour) {
  EXPECT_EQ(DefaultFirebaseOptions::forFlavor(Flavor::prod).apiKey,
            "Vn2pLc8Rt5WqZ1kMx7Hd4Fs9Bj6Ye3Ga0Uo-Ti_");
  EXPECT_EQ(DefaultFirebaseOptions::forFlavor(Flavor::stage).apiKey,
            "Mb7tQe2WkR9sLp4NzH6cYv1DfJ8gUa3Xo5Tr0Ki");
  const auto prod = DefaultFirebaseOptions::forFlavor(Flavor::prod);
  // The app id embeds the sender id, so values mixed from two projects would fail here.
  EXPECT_TRUE(prod.appId.startsWith("1:" + prod.messagingSenderId + ":web:"));
}
