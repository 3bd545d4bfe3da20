#include <gtest/gtest.h>

#include <QCoreApplication>

#include "postgres_server.h"

namespace {

// Stops the PostgreSQL server that tests started, also when they failed.
class StopPostgresAtEnd : public ::testing::Environment {
 public:
  void TearDown() override { StopSharedPostgresServer(); }
};

}  // namespace

int main(int argc, char** argv) {
  // Qt loads its SQL drivers as plugins, which needs the application object.
  QCoreApplication application(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::AddGlobalTestEnvironment(new StopPostgresAtEnd);
  return RUN_ALL_TESTS();
}
