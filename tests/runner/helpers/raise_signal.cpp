// Ends by SIGTERM, raised at itself.
#include <csignal>

int main() {
  std::raise(SIGTERM);
  return 0;  // reached only if SIGTERM was ignored
}
