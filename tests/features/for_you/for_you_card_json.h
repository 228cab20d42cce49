#pragma once

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "features/for_you/domain/for_you_card.h"

// A card read from the service's JSON, with an id and a title where the JSON gives none.
inline ForYouCard forYouCardOf(nlohmann::ordered_json json, const char* title = "A card") {
  if (!json.contains("id")) json["id"] = "c1";
  if (!json.contains("title")) json["title"] = title;
  const auto card = ForYouCard::tryParse(json);
  EXPECT_TRUE(card);
  return card.value_or(ForYouCard{});
}
