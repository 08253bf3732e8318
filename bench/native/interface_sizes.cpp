// Prints how many bytes the embedded interface takes in the host: its files as stored (Brotli) and
// as served.
#include "assets/embedded_file_set.h"

#include <cstdio>

int main() {
  const tovren::assets::EmbeddedFileSet files = tovren::assets::generatedFileSet();
  std::size_t stored = 0;
  std::size_t served = 0;
  std::size_t count = 0;
  for (const auto& [key, storedBytes] : files.listFiles()) {
    stored += storedBytes;
    if (const auto body = files.lookupFile(key)) served += body->size();
    ++count;
  }
  std::printf("embedded interface: %zu files, %zu bytes stored (compressed), %zu bytes served\n", count, stored,
              served);
}
