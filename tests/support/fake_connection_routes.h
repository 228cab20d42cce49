#pragma once

#include "fake_service.h"

// POST /v1/connections/parse: reads a sentence about a person the way the service does, well
// enough for tests and local runs. The phone is the first run of digits (with "+", spaces and
// dashes) that holds at least 7 digits; the name is the first capitalised word after the
// sentence's first word. A text with neither answers an empty object.
void installConnectionRoutes(FakeService& service);
