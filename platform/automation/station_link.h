#pragma once

// A test station (our host, a test program) shares its probe and its UI loop with every library it
// loads. On our Linux platform they share them anyway, through the one platform library; on Windows
// each library carries its own copy of the platform, so the station's program exports the two
// below and a library's platform asks for them. In a plant's runtime, which exports nothing of
// the kind, each library keeps to its own.
namespace cab {

class Probe;
namespace fw {
class UiLoop;
}

extern "C" {
using StationProbeFn = Probe* (*)();
using StationLoopFn = fw::UiLoop* (*)();
}

inline constexpr const char* StationProbeExport = "CabinetStationProbe";
inline constexpr const char* StationLoopExport = "CabinetStationLoop";

// The program's export of that name, or null where there is none (always on Linux).
[[nodiscard]] void* stationExport(const char* name);

}  // namespace cab
