#pragma once

namespace quorlen {

// The processors this process may run on (its affinity, not the machine's count); at least 1.
int availableProcessors();

}  // namespace quorlen
