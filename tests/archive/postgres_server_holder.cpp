// Starts a test PostgreSQL server, prints the folder that holds it, then
// waits until its standard input ends: a test program that a test kills.
#include <QCoreApplication>
#include <cstdio>
#include <exception>

#include "postgres_server.h"

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  try {
    PostgresServer server;
    std::printf("%s\n", server.Folder().toLocal8Bit().constData());
    std::fflush(stdout);
    while (std::getchar() != EOF) {
    }
  } catch (const std::exception& error) {
    std::fprintf(stderr, "postgres_server_holder: %s\n", error.what());
    return 1;
  }
  return 0;
}
