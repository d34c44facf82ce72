// Loaded into a tool run by the benchmark only: the calls that wait for the
// disk return at once, so that a run shows what the tool costs apart from
// making its output survive a power cut. Never used outside the benchmark.

#include <sys/types.h>

extern "C" {

int fsync(int) { return 0; }

int sync_file_range(int, off_t, off_t, unsigned int) { return 0; }

}
