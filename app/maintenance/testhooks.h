// Points where a test can step into the maintenance commands.
#pragma once

#include <functional>

namespace vel::maintenance {
struct ExportStep;
namespace testing {
// Called each time the export pauses between two pieces of a file.
inline std::function<void(const ExportStep&)> onExportPause;
// Called as the export begins (true) and ends (false) one file.
inline std::function<void(const ExportStep&, bool begins)> onExportStep;
// When above 0: the export pauses after every so many records (else when a
// piece has taken a while).
inline int pauseEvery = 0;
} // namespace testing
} // namespace vel::maintenance
