#pragma once

#include "fake_task_routes.h"
#include "features/service_fixture.h"

// The browser and task features over the fake service: a signed-in user, a scripted token, the
// fake clock, and the task, workspace and frame routes.
class TaskFixture : public ServiceFixture<FakeTasks> {
 protected:
  TaskFixture() { installTaskRoutes(service, tasks); }

  FakeTasks& tasks = records;
};
