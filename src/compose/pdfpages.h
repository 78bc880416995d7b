#pragma once

// Empty: a run's PDF is made by the run layer (run/sinks.h). The header stays until the last
// file that includes it no longer does.
